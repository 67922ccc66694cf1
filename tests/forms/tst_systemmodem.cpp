// The system and modem forms: their bindings, the numeric fields and what a
// failed store keeps, and "Set Default Config".
#include "configparser.h"
#include "fieldformhost.h"
#include "modemview.h"
#include "systemview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <functional>
#include <vector>

using namespace corvina;
using namespace corvina::testing;

namespace {

using TextField = std::function<QString&(LoggerConfig&)>;
using FlagField = std::function<Flag&(LoggerConfig&)>;

// Pairs a control id with an accessor that returns a reference to the LoggerConfig string that
// control exchanges. The test can then write the model before a load and read it back after a
// store through the same binding.
struct TextBinding {
    int id;
    TextField field;
};
// Same pairing for a checkbox: the accessor reaches the Flag the box exchanges. The checks assign
// 0 or 1 to it and compare it with 0 or 1.
struct FlagBinding {
    int id;
    FlagField field;
};

// Builds a TextBinding from a member path. For example, TEXT(1103, Link.PortName) yields a binding
// whose lambda returns c.Link.PortName. The lambda captures nothing, so one binding can be used
// with any config.
#define TEXT(id, member)                                                                           \
    TextBinding {                                                                                  \
        id, [](LoggerConfig& c) -> QString& { return c.member; }                                   \
    }
// Flag counterpart of TEXT: FLAG(1107, Link.SetSystemTime) returns c.Link.SetSystemTime as a Flag
// reference.
#define FLAG(id, member)                                                                           \
    FlagBinding {                                                                                  \
        id, [](LoggerConfig& c) -> Flag& { return c.member; }                                      \
    }

// Text controls of the system form. Link.PortName, Link.PortSpeed and System.DeviceModel are bound
// under the same ids in kModemTexts, so both forms are checked against those shared fields.
const std::vector<TextBinding> kSystemTexts{
    TEXT(1525, System.SN),           TEXT(1542, System.Version),     TEXT(1526, System.Name),
    TEXT(1532, System.Serial1),      TEXT(1533, System.Serial2),     TEXT(1534, System.DataFormat),
    TEXT(1535, System.RS485Address), TEXT(1536, System.DateDay),     TEXT(1537, System.DateMonth),
    TEXT(1538, System.DateYear),     TEXT(1539, System.TimeHour),    TEXT(1540, System.TimeMinute),
    TEXT(1541, System.TimeSecond),   TEXT(1543, System.DisplaySize), TEXT(1103, Link.PortName),
    TEXT(1105, Link.PortSpeed),      TEXT(1108, System.DeviceModel),
};
// Order matters: CheckTextsAndFlags derives each flag's expected value from its index. Index 0 is
// loaded as 0 and stored as 1, index 1 is loaded as 1 and stored as 0, and so on.
const std::vector<FlagBinding> kSystemFlags{
    FLAG(1074, System.RS485),
    FLAG(1075, System.EWS),
    FLAG(1109, System.SetTime),
    FLAG(1107, Link.SetSystemTime),
};
// Ids are per form: 1074 and 1109 are checkboxes on the system form but text controls here. 1109
// is the combo whose items modemTextsAndFlags lists.
const std::vector<TextBinding> kModemTexts{
    TEXT(1062, Modem.ModemPIN),
    TEXT(1063, Modem.APN),
    TEXT(1064, Modem.IP),
    TEXT(1065, Modem.EmailFrom),
    TEXT(1070, Modem.EmailTo),
    TEXT(1072, Modem.UserName),
    TEXT(1073, Modem.Password),
    TEXT(1074, Modem.TimeServer),
    TEXT(1109, Modem.ModemMode),
    TEXT(1067, Modem.SmsCenter),
    TEXT(1076, Modem.IPConnect),
    TEXT(1077, Modem.IPConfig),
    TEXT(1068, Modem.UserNameConfig),
    TEXT(1071, Modem.PasswordConfig),
    TEXT(1078, Modem.UserNameApn),
    TEXT(1079, Modem.PasswordApn),
    TEXT(1103, Link.PortName),
    TEXT(1105, Link.PortSpeed),
    TEXT(1108, System.DeviceModel),
};

// Reads a line edit's text or a combo's current text. When the id names neither, it returns a
// marker carrying the id. A failing QCOMPARE then shows which control was absent, instead of
// matching an empty expected string.
QString ControlText(CView& view, int id) {
    if (auto* e = view.Item<QLineEdit>(id))
        return e->text();
    if (auto* c = view.Item<QComboBox>(id))
        return c->currentText();
    return QStringLiteral("<no control %1>").arg(id);
}

// Writes into a line edit, or else into a combo's edit text. An id that names neither is ignored.
void SetControlText(CView& view, int id, const QString& text) {
    if (auto* e = view.Item<QLineEdit>(id))
        e->setText(text);
    else if (auto* c = view.Item<QComboBox>(id))
        c->setEditText(text);
}

// Every text and flag binding moves its own field both ways.
void CheckTextsAndFlags(CView& view, LoggerConfig& cfg, const std::vector<TextBinding>& texts,
                        const std::vector<FlagBinding>& flags) {
    // Each text field gets a value carrying its own id, such as "model 1062". A binding wired to
    // the wrong field then fails the comparison instead of matching a shared value.
    for (const auto& b : texts)
        b.field(cfg) = QStringLiteral("model %1").arg(b.id);
    // Alternating 0 and 1 by index means two neighbouring flags with swapped bindings would show
    // up as a mismatch.
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i].field(cfg) = int(i % 2);
    // Loads every model value into the controls; the loop after it reads them back.
    view.UpdateData(false);
    for (const auto& b : texts)
        QCOMPARE(ControlText(view, b.id), QStringLiteral("model %1").arg(b.id));
    for (size_t i = 0; i < flags.size(); ++i)
        QVERIFY2(view.Item<QCheckBox>(flags[i].id)->isChecked() == (i % 2 == 1),
                 qPrintable(QString::number(flags[i].id)));

    // The typed values differ from the loaded ones, carry leading and trailing blanks, and every
    // box is flipped. A control the store skipped would therefore still hold its loaded value and
    // fail below.
    for (const auto& b : texts)
        SetControlText(view, b.id, QStringLiteral(" typed %1 ").arg(b.id));
    for (size_t i = 0; i < flags.size(); ++i)
        view.Item<QCheckBox>(flags[i].id)->setChecked(i % 2 == 0);
    // The store must succeed here because no numeric control was touched.
    QVERIFY(view.UpdateData(true));
    for (const auto& b : texts) // taken as typed, blanks and all
        QCOMPARE(b.field(cfg), QStringLiteral(" typed %1 ").arg(b.id));
    for (size_t i = 0; i < flags.size(); ++i)
        QVERIFY2(flags[i].field(cfg) == (i % 2 == 0 ? 1 : 0),
                 qPrintable(QString::number(flags[i].id)));
}

// The numeric fields of a form in exchange order, with a field after them.
struct NumericField {
    // Control id of one exchanged field, numeric or, for the last entry, text.
    int id;
    // Renders the field from a config as text, so int, float and string fields compare the same
    // way and the old snapshot can be read like the live config.
    std::function<QString(const LoggerConfig&)> value;
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows that the slot
// of the same name fetches with QFETCH.
class TestSystemModem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void systemTextsAndFlags();
    void systemNumbers_data();
    void systemNumbers();
    void vrefIsShownAndKeptExactly();
    void vrefNoNumberDoesNotTrapTheForm_data();
    void vrefNoNumberDoesNotTrapTheForm();
    void systemUpdateReloadsTheForm();
    void setDefaultConfigStoresThenStartsTheTask();
    void modemTextsAndFlags();
    void modemNumbers_data();
    void modemNumbers();
    void modemMinuteIsShownOnly();
    void modemHasNoUpdateOfItsOwn();
};

// Besides the round trip, this checks that the listed controls are disabled. A disabled box still
// takes part in the exchange.
void TestSystemModem::systemTextsAndFlags() {
    FieldFormHost host;
    CSystemView view(&host);
    CheckTextsAndFlags(view, host.cfg, kSystemTexts, kSystemFlags);
    // Shown only, but still exchanged.
    for (int id : {1525, 1542, 1531, 1074, 1076, 1077, 1075})
        QVERIFY2(!view.GetDlgItem(id)->isEnabled(), qPrintable(QString::number(id)));
}

namespace {
// System fields in exchange order: Vref, MeasInterval, MeasDelay, LogInterval,
// RepInterval, then the first text, Name.
const std::vector<NumericField> kSystemNumbers{
    {1531, [](const LoggerConfig& c) { return QString::number(c.System.Vref); }},
    {1527, [](const LoggerConfig& c) { return QString::number(c.System.MeasInterval); }},
    {1528, [](const LoggerConfig& c) { return QString::number(c.System.MeasDelay); }},
    {1529, [](const LoggerConfig& c) { return QString::number(c.System.LogInterval); }},
    {1530, [](const LoggerConfig& c) { return QString::number(c.System.RepInterval); }},
    {1526, [](const LoggerConfig& c) { return c.System.Name; }},
};
// One value per kSystemNumbers entry, in the same order. When a row fails, the entries before the
// failing one must end with exactly these values.
const QStringList kSystemNew{"2400", "11", "12", "13", "14", "new"};
} // namespace

// Each row names a kSystemNumbers index and the text typed there. Example: "MeasDelay 256" is
// index 2 and is refused with the byte message, so Vref and MeasInterval must hold "2400" and "11"
// while MeasDelay and everything after keep the model's values.
void TestSystemModem::systemNumbers_data() {
    QTest::addColumn<int>("field"); // index into kSystemNumbers
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // "" when the store succeeds
    QTest::addColumn<QString>("stored");  // the field's value after a good store
    // Warning for MeasDelay, which the rows limit to 0..255.
    const QString byte = QStringLiteral("Enter an integer between 0 and 255.");
    // Warning for the plain integer fields, MeasInterval and RepInterval.
    const QString integer = QStringLiteral("Enter an integer.");
    QTest::addRow("MeasDelay 255") << 2 << "255"
                                   << ""
                                   << "255";
    QTest::addRow("MeasDelay 0") << 2 << "0"
                                 << ""
                                 << "0";
    QTest::addRow("MeasDelay 256") << 2 << "256" << byte << "";
    QTest::addRow("MeasDelay empty") << 2 << "" << byte << "";
    QTest::addRow("MeasDelay letter first") << 2 << "x5" << byte << "";
    QTest::addRow("MeasDelay negative") << 2 << "-1" << byte << "";
    // 4294967296 is 2^32. It must be refused rather than wrapped to 0, which would fit the byte
    // range.
    QTest::addRow("MeasDelay 2^32") << 2 << "4294967296" << byte << "";
    QTest::addRow("MeasInterval with unit") << 1 << "60 sec" << integer << "";
    QTest::addRow("MeasInterval fraction") << 1 << "2,5" << integer << "";
    // Number fields ignore surrounding blanks and tabs and store 60. Text fields keep their
    // blanks, as CheckTextsAndFlags shows.
    QTest::addRow("MeasInterval blanks around") << 1 << " 60\t"
                                                << ""
                                                << "60";
    QTest::addRow("MeasInterval blanks first") << 1 << "  \t7"
                                               << ""
                                               << "7";
    QTest::addRow("MeasInterval word") << 1 << "sec" << integer << "";
    QTest::addRow("MeasInterval beyond 32 bits") << 1 << "2147483648" << integer << "";
    // Unlike MeasDelay, LogInterval takes a negative value and stores it unchanged.
    QTest::addRow("LogInterval negative") << 3 << "-5"
                                          << ""
                                          << "-5";
    QTest::addRow("RepInterval empty") << 4 << "" << integer << "";
    // The user cannot change the disabled Vref box: a text in it that is no
    // number keeps the model's value and stops nothing.
    QTest::addRow("Vref word") << 0 << "mV"
                               << ""
                               << "2500";
    QTest::addRow("Vref with exponent") << 0 << "2.5e3x"
                                        << ""
                                        << "2500";
}

// A failing field stops the store: the fields before it hold their new
// values, it and the ones after keep the model's.
void TestSystemModem::systemNumbers() {
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    MessageRecorder rec;
    FieldFormHost host;
    CSystemView view(&host);
    // Loads the form first so every control starts with the model's value. The snapshot below then
    // describes what the untouched fields must keep.
    view.UpdateData(false);
    const LoggerConfig old = host.cfg;
    for (size_t i = 0; i < kSystemNumbers.size(); ++i)
        SetControlText(view, kSystemNumbers[i].id, kSystemNew[qsizetype(i)]);
    // Writing the tested field last overrides the value kSystemNew put there.
    SetControlText(view, kSystemNumbers[size_t(field)].id, typed);

    // The store reports success exactly when the row expects no message.
    QCOMPARE(view.UpdateData(true), message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(rec.messages.empty());
        QCOMPARE(kSystemNumbers[size_t(field)].value(host.cfg), stored);
        return;
    }
    // A refused value gives exactly one warning, with the application caption and the warning
    // icon.
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].text, message);
    QCOMPARE(rec.messages[0].caption, QStringLiteral("CorvinaSetup"));
    QCOMPARE(rec.messages[0].icon, MessageIcon::Warning);
    // Example for index 2: indices 0 and 1 must hold "2400" and "11", and indices 2 to 5 the old
    // values. Index 5, Name, shows that the texts after the numbers are not stored either.
    for (size_t i = 0; i < kSystemNumbers.size(); ++i) {
        const QString want =
            int(i) < field ? kSystemNew[qsizetype(i)] : kSystemNumbers[i].value(old);
        QCOMPARE(kSystemNumbers[i].value(host.cfg), want);
    }
}

// Vref shows every digit it has, and a store leaves it exactly as it was.
void TestSystemModem::vrefIsShownAndKeptExactly() {
    FieldFormHost host;
    // A float carries about seven significant digits. The expected text 2499.8765 needs more
    // digits than the six QString::number gives by default.
    host.cfg.System.Vref = 2499.8765f;
    CSystemView view(&host);
    view.UpdateData(false);
    QCOMPARE(ControlText(view, 1531), QStringLiteral("2499.8765"));
    // Storing from the disabled box must give back the identical float, so the text round trip may
    // not lose a digit.
    view.UpdateData(true);
    QCOMPARE(host.cfg.System.Vref, 2499.8765f);
}

void TestSystemModem::vrefNoNumberDoesNotTrapTheForm_data() {
    // Each line, once parsed, must leave Vref non-finite; the test asserts this. 1e40 is above the
    // largest float, about 3.4e38.
    QTest::addColumn<QByteArray>("line");
    QTest::addRow("infinity") << QByteArray("Vref inf\r\n");
    QTest::addRow("minus infinity") << QByteArray("Vref -inf\r\n");
    QTest::addRow("not a number") << QByteArray("Vref nan\r\n");
    QTest::addRow("beyond the float range") << QByteArray("Vref 1e40 mV\r\n");
}

// A file or a logger answer can put into the disabled Vref box a text that is
// no number. The user cannot mend it, so it must not keep the settings, the
// clock fields and the link choices after it from being stored.
void TestSystemModem::vrefNoNumberDoesNotTrapTheForm() {
    QFETCH(QByteArray, line);
    MessageRecorder rec;
    FieldFormHost host;
    // Only the Vref line is parsed, so every other field keeps its default.
    ParseConfigScript(host.cfg, line);
    const float vref = host.cfg.System.Vref;
    QVERIFY(!std::isfinite(vref));
    CSystemView view(&host);
    // Set before OnInitialUpdate so the form counts as the active one, which enables EWS through
    // the profile.
    host.active = &view;
    view.OnInitialUpdate();
    QVERIFY(!view.GetDlgItem(1531)->isEnabled());

    // The edits lie after Vref in exchange order. Each must arrive in the config even though
    // Vref's text is no number.
    SetControlText(view, 1527, QStringLiteral("90"));   // MeasInterval, right after Vref
    SetControlText(view, 1539, QStringLiteral("12"));   // TimeHour
    SetControlText(view, 1538, QStringLiteral("2031")); // DateYear
    SetControlText(view, 1105, QStringLiteral("9600")); // the link's bit rate
    view.Item<QCheckBox>(1109)->setChecked(true);       // SetTime
    view.Item<QCheckBox>(1075)->setChecked(true);       // EWS, enabled by the profile
    // OnSend stores the form, and on success asks the host for one send. A warning here would also
    // show up in rec.
    view.OnSend();
    QVERIFY(rec.messages.empty());
    QCOMPARE(host.sends, 1);
    QCOMPARE(host.cfg.System.MeasInterval, 90);
    QCOMPARE(host.cfg.System.TimeHour, QStringLiteral("12"));
    QCOMPARE(host.cfg.System.DateYear, QStringLiteral("2031"));
    QCOMPARE(host.cfg.Link.PortSpeed, QStringLiteral("9600"));
    QCOMPARE(host.cfg.System.SetTime, 1);
    QCOMPARE(host.cfg.System.EWS, 1);
    // Vref keeps what the file or the logger said.
    if (std::isnan(vref))
        QVERIFY(std::isnan(host.cfg.System.Vref));
    else
        QCOMPARE(host.cfg.System.Vref, vref);
}

// The update loads the form, visible or not, and applies the profile to the
// active form.
void TestSystemModem::systemUpdateReloadsTheForm() {
    FieldFormHost host;
    CSystemView view(&host);
    host.active = &view;
    view.OnInitialUpdate();
    // Typed but not stored; the reload must drop it.
    SetControlText(view, 1526, QStringLiteral("unsaved"));
    host.cfg.System.MeasInterval = 600;
    view.OnUpdate();
    // The model's Name was never set, so the reload shows it empty.
    QCOMPARE(ControlText(view, 1526), QString());
    QCOMPARE(ControlText(view, 1527), QStringLiteral("600"));
    QVERIFY(view.GetDlgItem(1075)->isEnabled());  // EWS: the user may change it
    QVERIFY(!view.GetDlgItem(1535)->isEnabled()); // RS485Address: not
    QVERIFY(view.GetDlgItem(1543)->isHidden());   // DisplaySize
    QVERIFY(view.GetDlgItem(1584)->isHidden());   // and its caption
}

// A refused value stops the reset before it is asked for; once mended, the
// form is stored and the reset asked for.
void TestSystemModem::setDefaultConfigStoresThenStartsTheTask() {
    MessageRecorder rec;
    FieldFormHost host;
    CSystemView view(&host);
    view.OnInitialUpdate();
    // 30 is valid and lies before MeasDelay, so the failed click still stores it.
    SetControlText(view, 1527, QStringLiteral("30"));
    // 999 is above 255, so the store stops at MeasDelay. Name, later in exchange order, stays
    // empty in the model.
    SetControlText(view, 1528, QStringLiteral("999"));
    SetControlText(view, 1526, QStringLiteral("kept"));
    auto* button = view.Item<QPushButton>(1582);
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Set Default Config"));
    button->click();
    // The refusal comes before the reset request, so the host counts none.
    QCOMPARE(host.defaults, 0);
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(host.cfg.System.MeasInterval, 30);
    QCOMPARE(host.cfg.System.Name, QString());
    // Mending MeasDelay lets the second click store the whole form, including Name, and then ask
    // for the reset once.
    SetControlText(view, 1528, QStringLiteral("9"));
    button->click();
    QCOMPARE(host.defaults, 1);
    // The reset request does not go through send or retrieve.
    QCOMPARE(host.sends + host.retrieves, 0);
    QCOMPARE(host.cfg.System.MeasDelay, 9);
    QCOMPARE(host.cfg.System.Name, QStringLiteral("kept"));
    // Still one warning: the second click added none.
    QCOMPARE(rec.messages.size(), size_t(1));
}

void TestSystemModem::modemTextsAndFlags() {
    FieldFormHost host;
    CModemView view(&host);
    // The modem form has a single checkbox binding.
    CheckTextsAndFlags(view, host.cfg, kModemTexts, {FLAG(1107, Link.SetSystemTime)});
    QStringList modes;
    // The mode combo must offer exactly EMAIL and FTP, in that order.
    for (int i = 0; i < view.Item<QComboBox>(1109)->count(); ++i)
        modes << view.Item<QComboBox>(1109)->itemText(i);
    QCOMPARE(modes, (QStringList{"EMAIL", "FTP"}));
}

namespace {
// Modem fields in exchange order, then the first text, ModemPIN.
const std::vector<NumericField> kModemNumbers{
    {1058, [](const LoggerConfig& c) { return QString::number(c.Modem.ModemInterval); }},
    {1060, [](const LoggerConfig& c) { return QString::number(c.Modem.ModemOnTimeHour); }},
    {1069, [](const LoggerConfig& c) { return QString::number(c.Modem.ModemOnTimeMinute); }},
    {1061, [](const LoggerConfig& c) { return QString::number(c.Modem.ModemOnDuration); }},
    {1075, [](const LoggerConfig& c) { return QString::number(c.Modem.TimeZone); }},
    {1062, [](const LoggerConfig& c) { return c.Modem.ModemPIN; }},
};
// "1.5" goes into ModemInterval, which takes fractions; the other number fields take integers
// only.
const QStringList kModemNew{"1.5", "6", "30", "10", "2", "1234"};
} // namespace

void TestSystemModem::modemNumbers_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    // Warning for the unsigned fields. TimeZone uses the integer message and ModemInterval the
    // number message.
    const QString positive = QStringLiteral("Enter a positive integer.");
    QTest::addRow("TimeZone negative") << 4 << "-1"
                                       << ""
                                       << "-1";
    QTest::addRow("TimeZone word") << 4 << "UTC"
                                   << "Enter an integer."
                                   << "";
    QTest::addRow("ModemOnDuration letter first") << 3 << "a10" << positive << "";
    QTest::addRow("ModemOnDuration empty") << 3 << "" << positive << "";
    QTest::addRow("ModemOnDuration with unit") << 3 << "15 min" << positive << "";
    QTest::addRow("ModemOnDuration blanks around") << 3 << " 15 "
                                                   << ""
                                                   << "15";
    QTest::addRow("ModemOnDuration fraction") << 3 << "1.5" << positive << "";
    // 4294967295 is 2^32 - 1: accepted. One more is refused below.
    QTest::addRow("ModemOnDuration largest") << 3 << "4294967295"
                                             << ""
                                             << "4294967295";
    QTest::addRow("ModemOnDuration beyond 32 bits") << 3 << "4294967296" << positive << "";
    QTest::addRow("ModemOnTimeHour negative") << 1 << "-1" << positive << "";
    // The minute box is disabled: a text in it that is no number stops nothing.
    QTest::addRow("ModemOnTimeMinute word in the disabled box") << 2 << "min"
                                                                << ""
                                                                << "0";
    QTest::addRow("ModemInterval word") << 0 << "hr"
                                        << "Enter a number."
                                        << "";
    QTest::addRow("ModemInterval fraction") << 0 << "0.25"
                                            << ""
                                            << "0.25";
    // A comma as the decimal mark is also accepted and stored as 0.25. The system form's integer
    // fields refuse "2,5".
    QTest::addRow("ModemInterval comma fraction") << 0 << "0,25"
                                                  << ""
                                                  << "0.25";
    QTest::addRow("ModemInterval two points") << 0 << "1.2.3"
                                              << "Enter a number."
                                              << "";
}

void TestSystemModem::modemNumbers() {
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    MessageRecorder rec;
    FieldFormHost host;
    CModemView view(&host);
    view.UpdateData(false);
    const LoggerConfig old = host.cfg;
    for (size_t i = 0; i < kModemNumbers.size(); ++i)
        SetControlText(view, kModemNumbers[i].id, kModemNew[qsizetype(i)]);
    // The mode text lies after the numbers in exchange order. Setting it to FTP shows whether the
    // store got past them.
    SetControlText(view, 1109, QStringLiteral("FTP"));
    SetControlText(view, kModemNumbers[size_t(field)].id, typed);

    QCOMPARE(view.UpdateData(true), message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(rec.messages.empty());
        QCOMPARE(kModemNumbers[size_t(field)].value(host.cfg), stored);
        QCOMPARE(host.cfg.Modem.ModemMode, QStringLiteral("FTP"));
        return;
    }
    QCOMPARE(rec.messages.size(), size_t(1));
    QCOMPARE(rec.messages[0].text, message);
    for (size_t i = 0; i < kModemNumbers.size(); ++i) {
        const QString want = int(i) < field ? kModemNew[qsizetype(i)] : kModemNumbers[i].value(old);
        QCOMPARE(kModemNumbers[i].value(host.cfg), want);
    }
    QCOMPARE(host.cfg.Modem.ModemMode, QStringLiteral("EMAIL")); // a text after the numbers
}

// The minute cannot be edited, but shows what a retrieve or a file put there.
void TestSystemModem::modemMinuteIsShownOnly() {
    FieldFormHost host;
    // Set before the view exists, so the first load shows it.
    host.cfg.Modem.ModemOnTimeMinute = 45;
    CModemView view(&host);
    view.OnInitialUpdate();
    QVERIFY(!view.GetDlgItem(1069)->isEnabled());
    QCOMPARE(ControlText(view, 1069), QStringLiteral("45"));
    QVERIFY(view.UpdateData(true));
    // 45u: the field is unsigned, and storing from the disabled box keeps it.
    QCOMPARE(host.cfg.Modem.ModemOnTimeMinute, 45u);
}

// OnUpdate on this form does not reload from the model: the typed APN survives a model change.
void TestSystemModem::modemHasNoUpdateOfItsOwn() {
    FieldFormHost host;
    CModemView view(&host);
    view.OnInitialUpdate();
    SetControlText(view, 1063, QStringLiteral("typed.apn"));
    host.cfg.Modem.APN = QStringLiteral("model.apn");
    view.OnUpdate();
    QCOMPARE(ControlText(view, 1063), QStringLiteral("typed.apn"));
}

// Creates the application object and runs every test slot of TestSystemModem.
QTEST_MAIN(TestSystemModem)
#include "tst_systemmodem.moc"
