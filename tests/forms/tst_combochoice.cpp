// The combo boxes of every form: the wheel changes only a combo that has the
// focus, and typed text is never a choice from the list.
#include "formfactory.h"
#include "formtable.h"
#include "inputformstest.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

using namespace corvina;
using namespace corvina::testing;

namespace {

const QStringList kCatalogue{
    "Alpha;analog;unipolar;635mV;yes;no;0;1;0;0;9",
};

constexpr int kMeasureAin9 = 1102;
constexpr int kPolarityAin9 = 1104;
constexpr int kRangeAin9 = 1106;
constexpr int kRatioAin9 = 1113;
constexpr int kSensorAin9 = 1062;

// A wheel turned one notch towards the user over the middle of combo. A
// spontaneous one comes from the window system and may go on to the widgets
// below; one sent by code stays with its receiver.
bool TurnWheel(QComboBox* combo, bool spontaneous) {
    const QPointF at = QRectF(combo->rect()).center();
    QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    if (spontaneous) {
        // As the window system delivers it (sendEvent would take the mark off).
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(combo, &wheel);
    } else {
        QApplication::sendEvent(combo, &wheel);
    }
    return wheel.isAccepted();
}

} // namespace

class TestComboChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unfocusedComboIgnoresTheWheel_data();
    void unfocusedComboIgnoresTheWheel();
    void wheelOverAnUnfocusedComboScrollsTheForm_data();
    void wheelOverAnUnfocusedComboScrollsTheForm();
    void focusedComboTakesTheWheel();
    void typedSensorTextIsNoChoice_data();
    void typedSensorTextIsNoChoice();
};

void TestComboChoice::unfocusedComboIgnoresTheWheel_data() {
    QTest::addColumn<int>("form");
    for (int n = 1; n <= 8; ++n)
        QTest::addRow("%s", FindForm(n)->label) << n;
}

// Every combo of every form, the link panel's included: a wheel without the
// focus changes nothing, chooses nothing and is left to the form; the wheel
// never gives a combo the focus.
void TestComboChoice::unfocusedComboIgnoresTheWheel() {
    QFETCH(int, form);
    InputFormHost host;
    host.SetCatalogue(kCatalogue);
    host.cfg.PortPresence[1] = 1;
    host.cfg.PortPresence[2] = 1;
    host.cfg.Drivers[1] = SerialDriver{1, 1, QStringLiteral("SDI12")};
    auto view = MakeForm(form, &host);
    host.active = view.get();
    view->OnInitialUpdate();
    const QList<QComboBox*> combos = view->findChildren<QComboBox*>(); // page and link panel
    QVERIFY(!combos.isEmpty());
    int wheeled = 0;
    for (QComboBox* combo : combos) {
        const QString name = combo->objectName();
        QCOMPARE(combo->focusPolicy(), Qt::StrongFocus);
        if (combo->count() < 2)
            continue;
        combo->setCurrentIndex(0);
        int chosen = 0;
        const auto c = connect(combo, &QComboBox::activated, this, [&chosen] { ++chosen; });
        QVERIFY2(!TurnWheel(combo, false), qPrintable(name));
        disconnect(c);
        QVERIFY2(combo->currentIndex() == 0, qPrintable(name));
        QVERIFY2(chosen == 0, qPrintable(name));
        ++wheeled;
    }
    QVERIFY(wheeled >= 2); // at least the port and speed combos
}

void TestComboChoice::wheelOverAnUnfocusedComboScrollsTheForm_data() {
    QTest::addColumn<int>("id");
    QTest::addRow("RANGE") << kRangeAin9;
    QTest::addRow("SENSOR") << kSensorAin9;
    QTest::addRow("POLARITY") << kPolarityAin9;
}

// Scrolling the analog form with the pointer over a row scrolls the form and
// leaves the row alone: a SENSOR combo does not preset its row.
void TestComboChoice::wheelOverAnUnfocusedComboScrollsTheForm() {
    QFETCH(int, id);
    InputFormHost host;
    host.SetCatalogue(kCatalogue);
    CAnalogView view(&host);
    host.active = &view;
    view.OnInitialUpdate();
    view.resize(view.Page()->width() / 2, view.Page()->height() / 2);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.GetDlgItem(kMeasureAin9)->setFocus();
    auto* combo = view.Item<QComboBox>(id);
    combo->setCurrentIndex(0);
    const QString shown = combo->currentText();
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    view.ensureWidgetVisible(combo);
    const int scrolled = bar->value();
    QVERIFY(scrolled < bar->maximum());

    TurnWheel(combo, true);
    QCOMPARE(combo->currentText(), shown);
    QVERIFY(bar->value() > scrolled);
    QCOMPARE(Shown(view, kMeasureAin9), QStringLiteral("0"));
    QCOMPARE(Shown(view, kRatioAin9), QStringLiteral("0"));
    QCOMPARE(Shown(view, kRangeAin9), QStringLiteral("2500"));
}

// With the focus, the wheel steps through the list, and on a SENSOR combo
// that is a choice which presets the row.
void TestComboChoice::focusedComboTakesTheWheel() {
    InputFormHost host;
    host.SetCatalogue(kCatalogue);
    CAnalogView view(&host);
    host.active = &view;
    view.OnInitialUpdate();
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));

    auto* range = view.Item<QComboBox>(kRangeAin9);
    range->setCurrentIndex(0);
    range->setFocus();
    QVERIFY(range->hasFocus());
    QVERIFY(TurnWheel(range, false));
    QCOMPARE(range->currentText(), QStringLiteral("1250"));

    auto* sensor = view.Item<QComboBox>(kSensorAin9);
    sensor->setFocus();
    QVERIFY(TurnWheel(sensor, false));
    QCOMPARE(sensor->currentText(), QStringLiteral("Alpha"));
    QCOMPARE(Shown(view, kMeasureAin9), QStringLiteral("1"));
    QCOMPARE(Shown(view, kPolarityAin9), QStringLiteral("UNIP"));
    QCOMPARE(Shown(view, kRangeAin9), QStringLiteral("625"));
    QCOMPARE(Shown(view, kRatioAin9), QStringLiteral("1"));
}

void TestComboChoice::typedSensorTextIsNoChoice_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addRow("prefix, Tab") << "al" << int(Qt::Key_Tab);
    QTest::addRow("prefix, Enter") << "al" << int(Qt::Key_Return);
    QTest::addRow("name, Tab") << "Alpha" << int(Qt::Key_Tab);
    QTest::addRow("name in other case, Tab") << "alpha" << int(Qt::Key_Tab);
}

// A sensor name typed into a SENSOR combo, whole or in part, is the row's
// sensor text only: it presets nothing, whether confirmed with Enter or left
// with Tab.
void TestComboChoice::typedSensorTextIsNoChoice() {
    QFETCH(QString, typed);
    QFETCH(int, key);
    InputFormHost host;
    host.SetCatalogue(kCatalogue);
    CAnalogView view(&host);
    host.active = &view;
    view.OnInitialUpdate();
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto* sensor = view.Item<QComboBox>(kSensorAin9);
    sensor->setFocus();
    QTest::keyClicks(sensor->lineEdit(), typed);
    QTest::keyClick(sensor->lineEdit(), Qt::Key(key));
    QCOMPARE(sensor->currentText(), typed);
    QCOMPARE(Shown(view, kMeasureAin9), QStringLiteral("0"));
    QCOMPARE(Shown(view, kRangeAin9), QStringLiteral("2500"));
    QCOMPARE(Shown(view, kRatioAin9), QStringLiteral("0"));
    QVERIFY(view.UpdateData(true));
    QCOMPARE(host.cfg.Analog[8].Sensor, typed);
}

QTEST_MAIN(TestComboChoice)
#include "tst_combochoice.moc"
