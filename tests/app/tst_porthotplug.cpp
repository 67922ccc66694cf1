// Ports that come and go while the program runs: a link added to or removed
// from the ports folder (as udev adds and removes an adapter's device) shows
// in every form's port list without File New, and the port a form shows stays
// shown while it is gone.
#include "apptestfixture.h"
#include "linkpanel.h"
#include "portwatcher.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace corvina;

namespace {

// A pseudo-terminal that stands in for a USB adapter's device.
class Adapter {
public:
    Adapter() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_device = QString::fromLocal8Bit(ptsname(m_master));
    }
    ~Adapter() {
        if (m_master >= 0)
            ::close(m_master);
    }
    QString Device() const { return m_device; }

private:
    int m_master = -1;
    QString m_device;
};

QList<QComboBox*> PortCombos(CMainFrame* frame) {
    QList<QComboBox*> combos;
    for (CView* view : frame->Views())
        if (auto* form = qobject_cast<CConfigFormView*>(view))
            combos << form->PortCombo();
    return combos;
}

bool EveryListHas(CMainFrame* frame, const QString& port, bool has) {
    const QList<QComboBox*> combos = PortCombos(frame);
    return combos.size() == 8 && std::all_of(combos.begin(), combos.end(), [&](QComboBox* c) {
               return (c->findText(port) >= 0) == has;
           });
}

} // namespace

class TestPortHotplug : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { qputenv("CORVINASETUP_PORTS", m_ports.path().toLocal8Bit()); }
    void cleanup() { qunsetenv("CORVINASETUP_PORTS"); }
    void pluggedPortShowsInEveryFormAndLeavesAgain();
    void noProbeWhileTheLinkIsBusy();

private:
    QTemporaryDir m_ports;
};

void TestPortHotplug::pluggedPortShowsInEveryFormAndLeavesAgain() {
    AppFixture fx(true);
    QVERIFY(fx.Start());
    QVERIFY(EveryListHas(fx.Frame(), QStringLiteral("COM201"), false));

    Adapter adapter;
    QVERIFY(!adapter.Device().isEmpty());
    const QString link = m_ports.filePath(QStringLiteral("COM201"));
    QVERIFY(QFile::link(adapter.Device(), link));
    QTRY_VERIFY_WITH_TIMEOUT(EveryListHas(fx.Frame(), QStringLiteral("COM201"), true), 5000);
    QCOMPARE(theConfig.PortPresence[201], 1);
    QCOMPARE(fx.Frame()->windowTitle(), QStringLiteral("CorvinaSetup - Untitled"));

    // The list tells what the port is.
    QComboBox* shown = PortCombos(fx.Frame()).front();
    const int item = shown->findText(QStringLiteral("COM201"));
    QVERIFY2(shown->itemData(item, Qt::ToolTipRole).toString().contains(adapter.Device()),
             qPrintable(shown->itemData(item, Qt::ToolTipRole).toString()));

    // Chosen, then unplugged: gone from the lists, still the one shown.
    shown->setCurrentIndex(item);
    QVERIFY(QFile::remove(link));
    QTRY_VERIFY_WITH_TIMEOUT(EveryListHas(fx.Frame(), QStringLiteral("COM201"), false), 5000);
    QCOMPARE(theConfig.PortPresence[201], 0);
    QCOMPARE(shown->currentText(), QStringLiteral("COM201"));
}

void TestPortHotplug::noProbeWhileTheLinkIsBusy() {
    AppFixture fx(true);
    QVERIFY(fx.Start());
    Adapter adapter;
    ActivityFlags = kActivityLive;
    // The program hears of the new link, and does not probe it.
    QSignalSpy heard(fx.Frame()->findChild<CPortWatcher*>(), &CPortWatcher::portsMayHaveChanged);
    QVERIFY(QFile::link(adapter.Device(), m_ports.filePath(QStringLiteral("COM202"))));
    QVERIFY(heard.wait(5000));
    QCOMPARE(theConfig.PortPresence[202], 0);
    QVERIFY(EveryListHas(fx.Frame(), QStringLiteral("COM202"), false));
    ActivityFlags = 0;
    QTRY_VERIFY_WITH_TIMEOUT(EveryListHas(fx.Frame(), QStringLiteral("COM202"), true), 5000);
    QVERIFY(QFile::remove(m_ports.filePath(QStringLiteral("COM202"))));
}

QTEST_MAIN(TestPortHotplug)
#include "tst_porthotplug.moc"
