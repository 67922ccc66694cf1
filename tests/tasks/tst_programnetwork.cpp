// The program with a network port: Logger > Network Ports... writes the
// ports-folder entry COM120 for a ser2net on loopback in front of the
// simulated logger, the link panel lists COM120 with its URL in the tip, and
// Send and Retrieve run through it.
#include "activity.h"
#include "linkpanel.h"
#include "networkportsdialog.h"
#include "portmap.h"
#include "portprobe.h"
#include "programloggertest.h"
#include "safetycommands.h"
#include "ser2netserver.h"
#include "simanswers.h"
#include "view.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

namespace corvina {

class TestProgramNetwork : public ProgramLoggerTest {
    Q_OBJECT
public:
    // ser2net serves the logger's pseudo-terminal.
    TestProgramNetwork() : ProgramLoggerTest({}, SimLine::PseudoTerminal) {}

private Q_SLOTS:
    void initTestCase() {
        if (!test::Ser2netServer::Installed())
            QSKIP("ser2net is not installed (scripts/install-deps)");
        PrepareRun();
    }
    void init() {
        LoggerConfig logger = SimFactoryConfig();
        logger.System.Name = QStringLiteral("Weir 2");
        QVERIFY(StartProgram(logger));
        // The program's own probe, which counts network entries.
        m_fx->app->Document().SetPortProbe([](int port) { return ProbePort(port) == 1; });
        QString error;
        // The send runs on a compressed clock: each answer goes at once.
        QVERIFY2(m_server.Start(m_sim->SlavePath(), &error, 115200,
                                test::Ser2netServer::Sending::AtOnce),
                 qPrintable(error));
    }
    void cleanup() {
        m_server.Stop();
        QFile::remove(PortLinkPath(120));
        StopProgram();
    }

    void dialogWritesTheEntryAndTheTasksUseIt();
    void dialogRefusesAUrlWithoutPort();

private:
    CConfigFormView* Form() const {
        return static_cast<CConfigFormView*>(m_fx->Frame()->GetActiveView());
    }
    // Opens Logger > Network Ports... and runs `work` on the dialog while it
    // is shown, then closes it.
    void WithDialog(const std::function<void(CNetworkPortsDialog&)>& work) {
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<CNetworkPortsDialog*>(QApplication::activeModalWidget());
            if (dialog) {
                work(*dialog);
                ran = true;
                dialog->reject();
            }
        });
        QAction* action = m_fx->Frame()->CommandAction(ID_LOGGER_NETWORK_PORTS);
        QVERIFY(action);
        action->trigger();
        QVERIFY(ran);
    }

    test::Ser2netServer m_server;
};

void TestProgramNetwork::dialogWritesTheEntryAndTheTasksUseIt() {
    const QString url = m_server.Rfc2217Url();
    WithDialog([&](CNetworkPortsDialog& dialog) {
        dialog.PortBox()->setValue(120);
        dialog.UrlEdit()->setText(url);
        QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
        QVERIFY(dialog.Problem()->text().isEmpty());
        QCOMPARE(dialog.Table()->rowCount(), 1);
    });
    QFile entry(PortLinkPath(120));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QCOMPARE(entry.readAll().trimmed(), url.toUtf8());

    auto* combo = Form()->Item<QComboBox>(IDC_PORT);
    QTRY_VERIFY(combo->findText(QStringLiteral("COM120")) >= 0);
    const int index = combo->findText(QStringLiteral("COM120"));
    QVERIFY2(combo->itemData(index, Qt::ToolTipRole).toString().contains(url),
             qPrintable(combo->itemData(index, Qt::ToolTipRole).toString()));

    // Send on a compressed clock, then Retrieve, both through COM120.
    m_fx->Frame()->TaskRunner().SetPacing({{2, 0, 20, 0, 0}, 2});
    auto* safety = m_fx->Frame()->findChild<CSafetyCommands*>();
    QVERIFY(safety);
    safety->SetBackupBeforeOverwrite(false);
    safety->SetVerifyAfterSend(false);
    theConfig.System.MeasInterval = 321;
    theConfig.System.Name = QStringLiteral("Weir 3");
    m_fx->Frame()->SwitchView(7);
    Form()->Item<QComboBox>(IDC_PORT)->setEditText(QStringLiteral("COM120"));
    QTest::mouseClick(Form()->Item<QPushButton>(Form()->LinkIds().send), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 30000);
    QVERIFY2(m_fx->messages.empty(),
             qPrintable(m_fx->messages.empty() ? QString() : m_fx->messages[0].text));
    QCOMPARE(m_sim->Config().System.MeasInterval, 321);

    QCOMPARE(m_sim->Config().System.Name, QStringLiteral("Weir 3"));
    m_fx->Frame()->SwitchView(1);
    theConfig.System.Name = QStringLiteral("changed here");
    // The unsaved edit is given up when the retrieve asks.
    m_fx->answers.push_back(QMessageBox::Discard);
    m_fx->Frame()->TaskRunner().SetPacing({});
    m_sim->ClearReceivedCommands();
    QTest::mouseClick(Form()->Item<QPushButton>(Form()->LinkIds().retrieve), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 30000);
    QVERIFY(m_fx->messages.empty());
    QCOMPARE(theConfig.System.Name, QStringLiteral("Weir 3"));
    QCOMPARE(theConfig.Link.PortName, QStringLiteral("COM120"));
    QCOMPARE(m_sim->ReceivedCommands().count("Service\r"), 1);
}

void TestProgramNetwork::dialogRefusesAUrlWithoutPort() {
    WithDialog([&](CNetworkPortsDialog& dialog) {
        dialog.PortBox()->setValue(120);
        dialog.UrlEdit()->setText(QStringLiteral("rfc2217://10.0.0.5"));
        QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
        QVERIFY(dialog.Problem()->text().contains(QLatin1String("names no host and port")));
        QCOMPARE(dialog.Table()->rowCount(), 0);
        // A device entry is never replaced by a network one.
        dialog.PortBox()->setValue(kSimPort);
        dialog.UrlEdit()->setText(m_server.Rfc2217Url());
        QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
        QVERIFY(dialog.Problem()->text().contains(QLatin1String("already a device")));
    });
    QVERIFY(!QFile::exists(PortLinkPath(120)));
    QVERIFY(QFileInfo(PortLinkPath(kSimPort)).isSymLink());
}

} // namespace corvina

QTEST_MAIN(corvina::TestProgramNetwork)
#include "tst_programnetwork.moc"
