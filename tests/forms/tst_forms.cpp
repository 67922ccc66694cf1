// The form framework: templates, the data exchange, the port list.
#include "analogview.h"
#include "controls.h"
#include "dataexchange.h"
#include "formhost.h"
#include "formtable.h"
#include "linkpanel.h"
#include "messagebox.h"
#include "view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <limits>
#include <memory>
#include <vector>

using namespace corvina;

namespace {

// Host whose model every form built on it reads in a load and writes in a store; it starts no task
// but counts each Send and Retrieve request, so a test can check whether a form asked for one.
class TestHost : public CFormHost {
public:
    // Tests set fields here before the form is built or loaded, then read them back after a store.
    LoggerConfig cfg;
    // Returned as the active view; stays null unless a test sets it.
    CView* active = nullptr;
    // Each counter grows by one per request, so a test that clicks a button once expects exactly
    // 1.
    int sends = 0;
    int retrieves = 0;
    LoggerConfig& Config() override { return cfg; }
    CView* GetActiveView() const override { return active; }
    void StartRetrieveTask() override { ++retrieves; }
    void StartSendTask() override { ++sends; }
    // The default task request is accepted and ignored; no test counts it.
    void StartDefaultTask() override {}
};

// A form whose controls and bindings a test lays out: text, float, text.
class ExchangeForm : public CView {
public:
    // Controls are added before the bindings that name them: edits 10 to 40 and check box 50. A
    // store walks the bindings in the order they are made here (10, 20, 30, 40, 50), and the
    // stop-at-first-failure tests depend on that order.
    explicit ExchangeForm(CFormHost* host) : CView(0, host) {
        for (int id : {10, 20, 30, 40})
            AddControl(id, new QLineEdit);
        AddControl(50, new QCheckBox);
        m_bindings.Text(10, [](LoggerConfig& c) -> QString& { return c.System.Name; });
        m_bindings.Float(20, [](LoggerConfig& c) -> float& { return c.System.Vref; });
        m_bindings.Text(30, [](LoggerConfig& c) -> QString& { return c.System.SN; });
        // A second number box bound after 20, so a test can see whether a store goes on past box
        // 20 or stops there.
        m_bindings.Float(40, [](LoggerConfig& c) -> float& { return c.Modem.ModemInterval; });
        // A load keeps a flag of 0, 1 or 2 and sets any other value to 0, as the flag tests below
        // show.
        m_bindings.Check(50, [](LoggerConfig& c) -> Flag& { return c.System.RS485; });
    }
    // Looks the control up by identifier and returns it typed as a line edit.
    QLineEdit* Edit(int id) const { return Item<QLineEdit>(id); }
};

} // namespace

// Each slot runs with a fresh host and form; data slots feed their test one row at a time.
class TestForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The message caption is taken from the application name, so it is set before every test. The
    // hook records each message instead of showing it, and the vector is cleared so every test
    // counts from zero.
    void init() {
        QCoreApplication::setApplicationName(QStringLiteral("CorvellaSetup"));
        m_messages.clear();
        SetMessageHook([this](const MessageRecord& m) { m_messages.push_back(m); });
    }
    // Drops the hook, so no message raised after the test reaches this object's vector.
    void cleanup() { SetMessageHook(nullptr); }

    void templatesCarryGroupBoxAndLinkPanel_data();
    void templatesCarryGroupBoxAndLinkPanel();
    void malformedTemplateIsRejected_data();
    void malformedTemplateIsRejected();
    void portListFollowsPresenceAndPortName_data();
    void portListFollowsPresenceAndPortName();
    void floatStoreReadsWholeText_data();
    void floatStoreReadsWholeText();
    void integerStoreReadsWholeText_data();
    void integerStoreReadsWholeText();
    void failingFloatStopsTheStore();
    void unchangeableControlNeverFailsAStore_data();
    void unchangeableControlNeverFailsAStore();
    void floatLoadShowsShortestExactText_data();
    void floatLoadShowsShortestExactText();
    void unchangedBoxesStoreNothing();
    void checkLoadRepairsOutOfRangeFlags_data();
    void checkLoadRepairsOutOfRangeFlags();
    void sendAndRetrieveStoreFirst();
    void sortedComboKeepsTextOrder();

private:
    // Every message raised during the current test, in the order raised.
    std::vector<MessageRecord> m_messages;
};

// Forms 1 to 8, each with its group caption and template height; the captions and heights arrays
// are read at n - 1. Only forms 5 and 6 differ from the 300-unit height.
void TestForms::templatesCarryGroupBoxAndLinkPanel_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("height");
    const char* captions[] = {"ANALOG",   "DIGITAL", "SERIAL",
                              "INTERNAL", "OUTPUT",  "EARLY WARNING SYSTEM",
                              "SYSTEM",   "MODEM"};
    const int heights[] = {300, 300, 300, 300, 447, 438, 300, 300};
    for (int n = 1; n <= 8; ++n)
        QTest::addRow("form %d", n) << n << QString::fromLatin1(captions[n - 1]) << heights[n - 1];
}

// Every form carries its own group box and the link panel with its own
// identifiers; every control is found by its identifier and carries it as name.
void TestForms::templatesCarryGroupBoxAndLinkPanel() {
    QFETCH(int, form);
    QFETCH(QString, caption);
    QFETCH(int, height);
    TestHost host;
    // Looks the form up by number; a null result fails the test before the template is read.
    const FormInfo* info = FindForm(form);
    QVERIFY(info);
    // The template size is in dialog units; every form shares the width 665.
    const DialogTemplate& tmpl = LoadDialogTemplate(info->templateId);
    QCOMPARE(tmpl.size, QSize(665, height));

    // A local subclass that binds the link panel in its constructor, so the panel's controls exist
    // before any check below.
    class LinkForm : public CConfigFormView {
    public:
        LinkForm(int n, CFormHost* h) : CConfigFormView(n, h) { BindLinkPanel(); }
    } page(form, &host);

    // The titles of all group boxes under the page, joined into the failure text so a missing
    // caption shows what was found.
    QStringList groups;
    for (auto* g : page.findChildren<QGroupBox*>())
        groups << g->title();
    QVERIFY2(groups.contains(caption), qPrintable(groups.join(u',')));
    QVERIFY(groups.contains(QStringLiteral("PC COM")));

    // Port and speed use the same identifiers on every form; the set-time, device, progress, Send
    // and Retrieve identifiers come from the form's own entry.
    const LinkPanelIds* ids = LinkPanelOf(form);
    QVERIFY(ids);
    QVERIFY(page.Item<QComboBox>(IDC_PORT));
    QVERIFY(page.Item<QComboBox>(IDC_SPEED));
    QVERIFY(page.Item<QCheckBox>(ids->setTime));
    QVERIFY(page.Item<QComboBox>(ids->device));
    QVERIFY(page.Item<QProgressBar>(ids->progress));
    QCOMPARE(page.Item<QPushButton>(ids->send)->text(), QStringLiteral("Send"));
    QCOMPARE(page.Item<QPushButton>(ids->retrieve)->text(), QStringLiteral("Retrieve"));
    QVERIFY(page.GetDlgItem(IDC_LOGO)->isHidden()); // shown by the profile only
    // Each control's object name is its identifier written in decimal.
    for (int id : {IDC_PORT, ids->send, ids->progress})
        QCOMPARE(page.GetDlgItem(id)->objectName(), QString::number(id));
    // Seven bit rates, the last of them 115200.
    QCOMPARE(page.Item<QComboBox>(IDC_SPEED)->count(), 7);
    QCOMPARE(page.Item<QComboBox>(IDC_SPEED)->itemText(6), QStringLiteral("115200"));
    // The page and the link panel beside it have the template's size in
    // dialog units; the panel holds the group and everything right of it.
    const DialogUnits du(page.Page()->font());
    // Dialog units are turned into pixels with the page's font, so the page and the link side
    // together must match the template's width in pixels.
    QVERIFY(page.LinkSide());
    QCOMPARE(page.Page()->width() + page.LinkSide()->width(), du.Size(tmpl.size).width());
    QCOMPARE(page.Page()->height(), du.Size(tmpl.size).height());
    // These controls must sit inside the link side, not on the page.
    for (int id : {IDC_PORT, IDC_SPEED, ids->send, ids->retrieve, ids->progress})
        QVERIFY(page.LinkSide()->isAncestorOf(page.GetDlgItem(id)));
}

// Each row breaks the parser at a different point: JSON syntax, a row with five fields instead of
// six, a rectangle of three numbers, a shared identifier that is not known, and an include that
// names no part.
void TestForms::malformedTemplateIsRejected_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addRow("not json") << QByteArray("{\"controls\": [");
    QTest::addRow("short row") << QByteArray(R"({"controls": [[1, "edit", "", [0,0,1,1], ""]]})");
    QTest::addRow("bad rect") << QByteArray(R"({"controls": [[1, "edit", "", [0,0,1], "", []]]})");
    QTest::addRow("unknown shared id")
        << QByteArray(R"({"controls": [["$send", "button", "", [0,0,1,1], "", []]]})");
    QTest::addRow("missing part") << QByteArray(R"({"include": "nothere", "controls": []})");
}

// A rejected template gives a false result and a non-empty error text.
void TestForms::malformedTemplateIsRejected() {
    QFETCH(QByteArray, json);
    QString error;
    QVERIFY(!ParseDialogTemplate(json, &error));
    QVERIFY(!error.isEmpty());
}

// The list is ordered as text, not by number: ports 10, 3 and 1 give COM1, COM10, COM3. With no
// stored name the first item shows; a stored name shows even when it is not in the list.
void TestForms::portListFollowsPresenceAndPortName_data() {
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("shown");
    const QStringList three{"COM1", "COM10", "COM3"};
    QTest::addRow("text order, first shown") << QList<int>{10, 3, 1} << "" << three << "COM1";
    QTest::addRow("stored port shown") << QList<int>{1, 3, 10} << "COM3" << three << "COM3";
    QTest::addRow("absent stored port shown") << QList<int>{1, 3, 10} << "COM7" << three << "COM7";
    QTest::addRow("no ports") << QList<int>{} << "" << QStringList{} << "";
    QTest::addRow("no ports, stored port") << QList<int>{} << "COM7" << QStringList{} << "COM7";
    // Ports 255 and 2 give "COM2" before "COM255", and index 255 is the highest index any row
    // writes.
    QTest::addRow("ends of the table")
        << QList<int>{255, 2} << "" << QStringList{"COM2", "COM255"} << "COM2";
}

// Port presence is indexed by port number, and the stored name becomes the combo's shown text.
void TestForms::portListFollowsPresenceAndPortName() {
    QFETCH(QList<int>, present);
    QFETCH(QString, portName);
    QFETCH(QStringList, items);
    QFETCH(QString, shown);
    TestHost host;
    for (int n : present)
        host.cfg.PortPresence[size_t(n)] = 1;
    // Port 5 holds 2 and never appears in any expected list.
    host.cfg.PortPresence[5] = 2; // only 1 means present
    host.cfg.Link.PortName = portName;
    CAnalogView view(&host);
    // The stale item must be gone after the update.
    view.PortCombo()->addItem(QStringLiteral("stale")); // the list is rebuilt, not extended
    // Rebuilds the port list from the model and shows the stored name.
    view.OnInitialUpdate();
    QStringList got;
    for (int i = 0; i < view.PortCombo()->count(); ++i)
        got << view.PortCombo()->itemText(i);
    QCOMPARE(got, items);
    QCOMPARE(view.PortCombo()->currentText(), shown);
}

// A float box accepts one number with a point or a comma and blanks around it. For example
// "\t-0,125\t" is trimmed, its comma read as a point, and the value -0.125 is stored and shown
// again as "-0.125".
void TestForms::floatStoreReadsWholeText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("shown"); // the box's text after a store that took it
    QTest::addRow("plain") << "2500" << true << 2500.0f << "2500";
    QTest::addRow("comma decimal sign") << "2,5" << true << 2.5f << "2.5";
    QTest::addRow("blanks around") << " 2.5 " << true << 2.5f << "2.5";
    QTest::addRow("tab and comma") << "\t-0,125\t" << true << -0.125f << "-0.125";
    QTest::addRow("sign and exponent") << "-1e3" << true << -1000.0f << "-1000";
    QTest::addRow("plus sign") << "+3" << true << 3.0f << "3";
    QTest::addRow("fraction only") << ".5" << true << 0.5f << "0.5";
    QTest::addRow("point at the end") << "5." << true << 5.0f << "5";
    // Four hundred leading blanks are still only blanks around the number.
    QTest::addRow("blanks before a long number") << QString(400, u' ') + "5" << true << 5.0f << "5";
    QTest::addRow("trailing letter") << "2x" << false << 0.0f << "";
    QTest::addRow("unit after it") << " \t2.5mV" << false << 0.0f << "";
    QTest::addRow("two points") << "1.2.3" << false << 0.0f << "";
    QTest::addRow("two commas") << "1,2,3" << false << 0.0f << "";
    QTest::addRow("point and comma") << "1,234.5" << false << 0.0f << "";
    QTest::addRow("blank inside") << "2 5" << false << 0.0f << "";
    QTest::addRow("empty") << "" << false << 0.0f << "";
    QTest::addRow("blanks only") << "   " << false << 0.0f << "";
    QTest::addRow("letters") << "abc" << false << 0.0f << "";
    QTest::addRow("leading letter") << "x7" << false << 0.0f << "";
    QTest::addRow("sign alone") << "-" << false << 0.0f << "";
    QTest::addRow("exponent without digits") << "1e" << false << 0.0f << "";
    // Infinity, NaN and values beyond the float range are refused, like text that is not a number.
    QTest::addRow("infinity") << "inf" << false << 0.0f << "";
    QTest::addRow("not a number") << "nan" << false << 0.0f << "";
    // 1e39 lies above the largest float, about 3.4e38.
    QTest::addRow("beyond float") << "1e39" << false << 0.0f << "";
}

// A number box takes one number, written with a point or a comma, and
// nothing else: a text with anything left over is refused with the form's
// message and the model keeps its value.
void TestForms::floatStoreReadsWholeText() {
    // The load first fills the box from 42; the new text then counts as a change, so the store
    // reads it.
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(float, value);
    QFETCH(QString, shown);
    TestHost host;
    host.cfg.System.Vref = 42.0f;
    ExchangeForm form(&host);
    QVERIFY(form.UpdateData(false));
    form.Edit(20)->setText(text);
    QCOMPARE(form.UpdateData(true), ok);
    // On refusal the model keeps 42; on success it holds the parsed value.
    QCOMPARE(host.cfg.System.Vref, ok ? value : 42.0f);
    QCOMPARE(m_messages.size(), ok ? size_t(0) : size_t(1));
    if (ok)
        QCOMPARE(form.Edit(20)->text(), shown);
    else
        QCOMPARE(form.Edit(20)->text(), text); // left for the user to mend
}

// An integer box takes only a whole number that fits the 32-bit field: 2147483648 is one above the
// largest value and is refused, as are 20 digits.
void TestForms::integerStoreReadsWholeText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::addRow("plain") << "60" << true << 60;
    QTest::addRow("blanks around") << " 60 " << true << 60;
    QTest::addRow("sign") << "-5" << true << -5;
    QTest::addRow("comma fraction") << "2,5" << false << 0;
    QTest::addRow("point fraction") << " 2.5 " << false << 0;
    QTest::addRow("trailing letter") << "2x" << false << 0;
    QTest::addRow("two points") << "1.2.3" << false << 0;
    QTest::addRow("empty") << "" << false << 0;
    QTest::addRow("beyond 32 bits") << "2147483648" << false << 0;
    QTest::addRow("beyond 64 bits") << "99999999999999999999" << false << 0;
}

// An integer box: the whole text one whole number within the field's range,
// else the box's own message.
void TestForms::integerStoreReadsWholeText() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    TestHost host;
    host.cfg.System.MeasInterval = 7;
    // A form with one integer binding whose third argument is the message shown on refusal.
    class IntegerForm : public CView {
    public:
        explicit IntegerForm(CFormHost* h) : CView(0, h) {
            AddControl(10, new QLineEdit);
            m_bindings.Integer(
                10, [](LoggerConfig& c) -> int32_t& { return c.System.MeasInterval; },
                QStringLiteral("Enter an integer."));
        }
    } form(&host);
    // Loads 7 into the box, so the text set next is a change the store must read.
    QVERIFY(form.UpdateData(false));
    form.Item<QLineEdit>(10)->setText(text);
    QCOMPARE(form.UpdateData(true), ok);
    QCOMPARE(host.cfg.System.MeasInterval, ok ? value : 7);
    if (!ok) {
        QCOMPARE(m_messages.size(), size_t(1));
        // The text is the binding's own message, not the float boxes' "Enter a number."
        QCOMPARE(m_messages[0].text, QStringLiteral("Enter an integer."));
    }
}

// The bindings before the failing one are stored, it and those after it are
// not; the message names no field, has the application's name as caption, and
// the offending box gets the focus with its text selected.
void TestForms::failingFloatStopsTheStore() {
    // The form is shown and made active, because the focus checks at the end need a window that
    // can hold the focus.
    TestHost host;
    host.cfg.System.Name = QStringLiteral("old name");
    host.cfg.System.Vref = 2500.0f;
    host.cfg.System.SN = QStringLiteral("old sn");
    ExchangeForm form(&host);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Edit(10)->setText(QStringLiteral("new name"));
    form.Edit(20)->setText(QStringLiteral("abc"));
    form.Edit(30)->setText(QStringLiteral("new sn"));
    // Box 10 is stored, box 20 is refused, and the store ends there, so box 30 is never read.
    QVERIFY(!form.UpdateData(true));
    QCOMPARE(host.cfg.System.Name, QStringLiteral("new name"));
    QCOMPARE(host.cfg.System.Vref, 2500.0f);
    QCOMPARE(host.cfg.System.SN, QStringLiteral("old sn"));
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].text, QStringLiteral("Enter a number."));
    QCOMPARE(m_messages[0].caption, QStringLiteral("CorvellaSetup"));
    QCOMPARE(m_messages[0].icon, MessageIcon::Warning);
    // The refused box gets the focus with its whole text selected, ready to be typed over.
    QCOMPARE(QApplication::focusWidget(), form.Edit(20));
    QCOMPARE(form.Edit(20)->selectedText(), QStringLiteral("abc"));
}

// Four ways to lock box 20, applied before its text is set: disabled, hidden, read-only, or its
// page disabled.
void TestForms::unchangeableControlNeverFailsAStore_data() {
    QTest::addColumn<QString>("lock");  // what keeps the user from changing box 20
    QTest::addColumn<QString>("text");  // in box 20
    QTest::addColumn<QString>("later"); // in box 40, bound after it
    QTest::addColumn<float>("vref");    // the model's value after the store
    QTest::addColumn<int>("failsAt");   // the box whose message stops the store, 0: none
    QTest::addRow("enabled: stops") << ""
                                    << "inf"
                                    << "1" << 42.0f << 20;
    // "inf", "nan", "1e40" and an empty text would each be refused from an enabled box.
    QTest::addRow("disabled") << "disabled"
                              << "inf"
                              << "1" << 42.0f << 0;
    QTest::addRow("hidden") << "hidden"
                            << "nan"
                            << "1" << 42.0f << 0;
    QTest::addRow("read-only") << "readonly"
                               << "1e40"
                               << "1" << 42.0f << 0;
    QTest::addRow("disabled parent") << "parent"
                                     << ""
                                     << "1" << 42.0f << 0;
    // A locked box holding a valid number is still stored: 7.5 reaches the model, so only the
    // refusal is skipped.
    QTest::addRow("disabled, a number is stored") << "disabled"
                                                  << "7.5"
                                                  << "1" << 7.5f << 0;
    // Locking box 20 does not protect box 40: "x" there still fails the store, after box 30 was
    // stored.
    QTest::addRow("disabled, a later box still fails") << "disabled"
                                                       << "inf"
                                                       << "x" << 42.0f << 40;
}

// A box the user cannot change never stops a store: its field keeps the
// model's value, no message is shown and the bindings after it are stored.
// A box the user can change still stops it.
void TestForms::unchangeableControlNeverFailsAStore() {
    // Each row names the lock, the texts for boxes 20 and 40, the expected value, and the box
    // expected to fail.
    QFETCH(QString, lock);
    QFETCH(QString, text);
    QFETCH(QString, later);
    QFETCH(float, vref);
    QFETCH(int, failsAt);
    TestHost host;
    host.cfg.System.Vref = 42.0f;
    host.cfg.System.SN = QStringLiteral("old sn");
    ExchangeForm form(&host);
    QLineEdit* box = form.Edit(20);
    if (lock == u"disabled")
        box->setEnabled(false);
    else if (lock == u"hidden")
        box->hide();
    else if (lock == u"readonly")
        box->setReadOnly(true);
    else if (lock == u"parent")
        form.Page()->setEnabled(false);
    // The text is set after locking, so the box counts as changed and would be read.
    box->setText(text);
    form.Edit(30)->setText(QStringLiteral("new sn"));
    form.Edit(40)->setText(later);

    // The store succeeds only when no box is expected to fail.
    QCOMPARE(form.UpdateData(true), failsAt == 0);
    QCOMPARE(host.cfg.System.Vref, vref);
    if (failsAt == 0) {
        QVERIFY(m_messages.empty());
        QCOMPARE(host.cfg.System.SN, QStringLiteral("new sn"));
        // Box 40, bound after the locked box, was stored, so the store went on past box 20.
        QCOMPARE(host.cfg.Modem.ModemInterval, 1.0f);
        return;
    }
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].text, QStringLiteral("Enter a number."));
    // When box 20 fails, box 30 is never reached; when box 40 fails, box 30 has already been
    // stored.
    QCOMPARE(host.cfg.System.SN,
             failsAt == 20 ? QStringLiteral("old sn") : QStringLiteral("new sn"));
}

// Each value shows as the shortest text that reads back as the same float. The smallest and
// largest values here come out in exponent form ("1e-05", "3.4e+38"), while -0.0001234567 stays in
// plain digits.
void TestForms::floatLoadShowsShortestExactText_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::addRow("one") << 1.0f << "1";
    QTest::addRow("zero") << 0.0f << "0";
    QTest::addRow("2500") << 2500.0f << "2500";
    QTest::addRow("tenth") << 0.1f << "0.1";
    QTest::addRow("seven digits") << 1234567.0f << "1234567";
    QTest::addRow("seven significant digits") << 1.234567f << "1.234567";
    QTest::addRow("small seven digits") << -0.0001234567f << "-0.0001234567";
    QTest::addRow("small") << 0.00001f << "1e-05";
    QTest::addRow("large") << 3.4e38f << "3.4e+38";
}

// A value shows as the shortest text that reads back as the same float, so a
// store of the shown text gives the model's value back.
void TestForms::floatLoadShowsShortestExactText() {
    // The model is cleared after the load, so the store must bring the value back from the text
    // alone.
    QFETCH(float, value);
    QFETCH(QString, text);
    TestHost host;
    host.cfg.System.Vref = value;
    ExchangeForm form(&host);
    QVERIFY(form.UpdateData(false));
    QCOMPARE(form.Edit(20)->text(), text);
    host.cfg.System.Vref = 0.0f;
    // The trailing blank makes the text differ from what the load wrote, so the store reads it and
    // must trim it.
    form.Edit(20)->setText(text + u' '); // typed in as shown, so read again
    QVERIFY(form.UpdateData(true));
    QCOMPARE(host.cfg.System.Vref, value);
}

// A load followed by a store changes nothing in the model, even for values a
// box cannot show exactly as typed (a flag of 2) or at all (infinity).
void TestForms::unchangedBoxesStoreNothing() {
    // Infinity would be refused if read, so a store that succeeds shows the untouched box was not
    // read.
    TestHost host;
    host.cfg.System.Vref = std::numeric_limits<float>::infinity();
    host.cfg.Modem.ModemInterval = 1.2345678f;
    host.cfg.System.RS485 = 2;
    ExchangeForm form(&host);
    QVERIFY(form.UpdateData(false));
    // Taken after the load, because the load may change out-of-range flags.
    const LoggerConfig before = host.cfg;
    QVERIFY(form.UpdateData(true));
    QVERIFY(m_messages.empty());
    // Compared with the copy, since the exact value written is infinity.
    QCOMPARE(host.cfg.System.Vref, before.System.Vref);
    QCOMPARE(host.cfg.Modem.ModemInterval, 1.2345678f);
    QCOMPARE(host.cfg.System.RS485, 2);
    // A box the user changed is read, and a changed check box is stored.
    form.Edit(40)->setText(QStringLiteral("3"));
    // Unchecking turns the flag of 2 into 0 at the next store.
    form.Item<QCheckBox>(50)->setChecked(false);
    QVERIFY(form.UpdateData(true));
    QCOMPARE(host.cfg.Modem.ModemInterval, 3.0f);
    QCOMPARE(host.cfg.System.RS485, 0);
}

// 0 and 1 load as they are; -1 and 3 show unchecked and the model is reset to 0.
void TestForms::checkLoadRepairsOutOfRangeFlags_data() {
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("after");
    QTest::addRow("off") << 0 << false << 0;
    QTest::addRow("on") << 1 << true << 1;
    QTest::addRow("negative") << -1 << false << 0;
    QTest::addRow("above two") << 3 << false << 0;
}

void TestForms::checkLoadRepairsOutOfRangeFlags() {
    QFETCH(int, flag);
    QFETCH(bool, checked);
    QFETCH(int, after);
    TestHost host;
    host.cfg.System.RS485 = flag;
    ExchangeForm form(&host);
    // The return value is not checked; the test looks only at the box and the model.
    form.UpdateData(false);
    QCOMPARE(form.Item<QCheckBox>(50)->isChecked(), checked);
    QCOMPARE(host.cfg.System.RS485, after);
}

// Send and Retrieve hand the chosen port and bit rate to the task through the
// model.
void TestForms::sendAndRetrieveStoreFirst() {
    // The Send and Retrieve handlers store the port and speed into the model before asking the
    // host for a task.
    TestHost host;
    CAnalogView view(&host);
    view.PortCombo()->setEditText(QStringLiteral("COM4"));
    // Index 2 of the speed list holds "9600".
    view.Item<QComboBox>(IDC_SPEED)->setCurrentIndex(2);
    // Button 1506 is Retrieve here: one click stores COM4 and 9600 and asks for one retrieve.
    QTest::mouseClick(view.Item<QPushButton>(1506), Qt::LeftButton);
    QCOMPARE(host.cfg.Link.PortName, QStringLiteral("COM4"));
    QCOMPARE(host.cfg.Link.PortSpeed, QStringLiteral("9600"));
    QCOMPARE(host.retrieves, 1);
    view.PortCombo()->setEditText(QStringLiteral("COM5"));
    // Button 1505 is Send; it stores the port again first, so the model holds COM5.
    QTest::mouseClick(view.Item<QPushButton>(1505), Qt::LeftButton);
    QCOMPARE(host.cfg.Link.PortName, QStringLiteral("COM5"));
    QCOMPARE(host.sends, 1);
}

// With the sorted property set, each added string goes into text order ignoring case, character by
// character: b, COM1, COM10, com2.
void TestForms::sortedComboKeepsTextOrder() {
    QComboBox combo;
    combo.setEditable(true);
    combo.setProperty(kSortedProperty, true);
    combo.setEditText(QStringLiteral("typed"));
    for (const char* s : {"com2", "COM10", "COM1", "b"})
        ComboAddString(&combo, QString::fromLatin1(s));
    QStringList got;
    for (int i = 0; i < combo.count(); ++i)
        got << combo.itemText(i);
    QCOMPARE(got, (QStringList{"b", "COM1", "COM10", "com2"}));
    // Adding items leaves the typed edit text as it was.
    QCOMPARE(combo.currentText(), QStringLiteral("typed")); // adding selects nothing
    // The search ignores case and gives the index of the first match, here COM1 at index 1.
    QCOMPARE(ComboFindString(&combo, QStringLiteral("com1")), 1);
    // Reset removes every item and empties the edit text too.
    ComboResetContent(&combo);
    QCOMPARE(combo.count(), 0);
    QCOMPARE(combo.currentText(), QString());
}

// Creates the application object the widgets need and runs every test slot in turn, with init and
// cleanup around each.
QTEST_MAIN(TestForms)
#include "tst_forms.moc"
