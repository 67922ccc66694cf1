// The forms change nothing the user did not change: looking at a form leaves
// the document as it was, a refused value keeps the user where it is, Open
// starts from a new configuration (Merge Lines keeps the old way), a retrieve
// asks before it replaces unsaved edits, and the PC's link choice stays with
// the PC while a logger's identity goes with its configuration.
#include "apptestfixture.h"
#include "configreport.h"
#include "configscript.h"
#include "linkpanel.h"
#include "loggermenu.h"
#include "newconfiguration.h"
#include "outputview.h"
#include "sensorcombo.h"
#include "shellresources.h"
#include "view.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace corvina;

namespace {

constexpr int kOutputForm = 5;
constexpr int kSystemForm = 7;
constexpr int IDC_NAME = 1526;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

bool Marked(CMainFrame* f) {
    return f->windowTitle().endsWith(QStringLiteral(" *"));
}

// A configuration unlike the defaults almost everywhere a file reaches: every
// coefficient with 7 significant digits, which 6 digits would round.
LoggerConfig FullConfig() {
    LoggerConfig c = NewConfiguration(LoggerConfig{});
    c.System.Name = QStringLiteral("Full station");
    c.System.MeasInterval = 10;
    c.System.LogInterval = 600;
    c.System.Vref = 2499.125f;
    c.Modem.ModemInterval = 1.5f;
    c.Modem.APN = QStringLiteral("apn.example");
    c.SmsNumber[0] = QStringLiteral("+4912345");
    for (int p = 0; p < kPolynomials; ++p) {
        Polynomial& poly = c.Polys[size_t(p)];
        poly.A0 = 1.234567f + float(p);
        poly.A1 = -0.0001234567f;
        poly.A2 = 7654321.0f;
        poly.A3 = 3.141593e-7f;
    }
    c.Analog[0].Measure = 1;
    c.Analog[0].Output = QStringLiteral("O1");
    c.Outputs[0].Input = QStringLiteral("A1");
    c.Outputs[0].Alias = QStringLiteral("Level");
    return c;
}

QByteArray ScriptOf(const LoggerConfig& c) {
    const EncodedScript s = EncodeConfigScript(c);
    return s.bytes;
}

QLineEdit* Coefficient(CMainFrame* f, int p, int c) {
    return f->GetActiveView()->Item<QLineEdit>(PolyCoefficientId(p, c));
}

// Types text into coefficient A0 of P1 as a user would, on the outputs form.
QLineEdit* TypeCoefficient(CMainFrame* f, const QString& text) {
    f->SwitchView(kOutputForm);
    QLineEdit* box = Coefficient(f, 0, 0);
    box->selectAll();
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
    return box;
}

} // namespace

class TestFormSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void lookingAtEveryFormChangesNothing();
    void commaDecimalIsStoredAndShownWithPoint();
    void refusedValueStopsTheAction_data();
    void refusedValueStopsTheAction();
    void openStartsFromANewConfiguration();
    void mergeLinesKeepsWhatTheFormsShow();
    void retrieveAsksBeforeReplacingEdits_data();
    void retrieveAsksBeforeReplacingEdits();
    void linkChoiceStaysWithThePc();
    void loggerIdentityGoesWithItsConfiguration();
    void loggerMenuReachesTheTasks();
    void questionButtonsHaveKeys();
    void sensorListShowsWholeNames();
    void windowReflows();
};

// A file of 7-digit coefficients, opened and every form visited, is still the
// saved document, and Save writes it byte for byte.
void TestFormSafety::lookingAtEveryFormChangesNothing() {
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    const QString path = fx.Path("station.txt");
    const QByteArray bytes = ScriptOf(FullConfig());
    QVERIFY(bytes.contains("p 1, 0=1.234567, 1=-0.0001234567"));
    WriteFile(path, bytes);
    QVERIFY(fx.app->OpenDocumentFile(path));
    for (int round = 0; round < 2; ++round)
        for (int form = 1; form <= 9; ++form) {
            f->SwitchView(form);
            QVERIFY2(!Marked(f), qPrintable(QStringLiteral("form %1").arg(form)));
        }
    f->SwitchView(kOutputForm);
    QCOMPARE(Coefficient(f, 0, 0)->text(), QStringLiteral("1.234567"));
    QCOMPARE(Coefficient(f, 0, 2)->text(), QStringLiteral("7654321"));
    QVERIFY(fx.messages.empty());
    QVERIFY(fx.app->OnFileSave());
    QCOMPARE(ReadAll(path), bytes);
}

void TestFormSafety::commaDecimalIsStoredAndShownWithPoint() {
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    QLineEdit* box = TypeCoefficient(f, QStringLiteral(" 2,5 "));
    f->SwitchView(kSystemForm);
    QCOMPARE(theConfig.Polys[0].A0, 2.5f);
    QVERIFY(Marked(f));
    f->SwitchView(kOutputForm);
    QCOMPARE(box->text(), QStringLiteral("2.5"));
    QVERIFY(fx.messages.empty());
}

void TestFormSafety::refusedValueStopsTheAction_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("typed");
    for (const char* action : {"switch", "next form", "send", "retrieve", "compare", "save",
                               "export pdf", "close", "new"})
        for (const char* typed : {"x7", "2x", "1.2.3"})
            QTest::addRow("%s, %s", action, typed) << action << typed;
}

// The form stays shown with the focus in the box and the typed text selected;
// nothing goes to the logger and nothing is written.
void TestFormSafety::refusedValueStopsTheAction() {
    QFETCH(QString, action);
    QFETCH(QString, typed);
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    const QString path = fx.Path("station.txt");
    QVERIFY(fx.app->DoSave(path));
    const QByteArray before = ReadAll(path);
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    QLineEdit* box = TypeCoefficient(f, typed);
    CView* form = f->GetActiveView();
    const LinkPanelIds* link = LinkPanelOf(kOutputForm);
    QVERIFY(link);

    if (action == u"switch")
        f->SwitchView(kSystemForm);
    else if (action == u"next form")
        f->SwitchToNeighbourForm(1);
    else if (action == u"send")
        form->Item<QPushButton>(link->send)->click();
    else if (action == u"retrieve")
        form->Item<QPushButton>(link->retrieve)->click();
    else if (action == u"compare")
        f->CommandAction(32790)->trigger();
    else if (action == u"export pdf")
        f->CommandAction(ID_FILE_EXPORT_PDF)->trigger();
    else if (action == u"save")
        QVERIFY(!fx.app->OnFileSave());
    else if (action == u"close")
        QVERIFY(!f->close());
    else
        QVERIFY(!fx.app->OnFileNew());

    QCOMPARE(ActivityFlags.load(), 0u);
    QCOMPARE(fx.messages.size(), size_t(1));
    QCOMPARE(fx.messages[0].text, QStringLiteral("Enter a number."));
    QVERIFY(fx.questions.empty());
    QCOMPARE(f->GetActiveView(), form);
    QVERIFY(f->isVisible());
    QCOMPARE(box->text(), typed);
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(box->selectedText(), typed);
    QCOMPARE(theConfig.Polys[0].A0, 0.0f);
    QCOMPARE(ReadAll(path), before);
    QCOMPARE(fx.app->Document().GetPathName(), path);
}

// Open of a one-line file after a full one shows the new document's values
// beside that line, exactly as the command-line tool reads the file.
void TestFormSafety::openStartsFromANewConfiguration() {
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    const QString full = fx.Path("full.txt");
    const QString one = fx.Path("one.txt");
    WriteFile(full, ScriptOf(FullConfig()));
    WriteFile(one, "Name One line\r\n");
    QVERIFY(fx.app->OpenDocumentFile(full));
    QCOMPARE(theConfig.System.Name, QStringLiteral("Full station"));
    QVERIFY(fx.app->OpenDocumentFile(one));

    LoggerConfig expected = NewConfiguration(LoggerConfig{});
    expected.System.Name = QStringLiteral("One line");
    QCOMPARE(ScriptOf(theConfig), ScriptOf(expected));
    QCOMPARE(theConfig.SmsNumber[0], QString());
    QCOMPARE(theConfig.Polys[1].A0, 0.0f);

    // The command-line tool's way: a new document, then the file.
    LoggerConfig cli;
    CTessarSetupDoc doc(cli);
    doc.OnNewDocument();
    QVERIFY(doc.OnOpenDocument(one));
    QCOMPARE(ScriptOf(theConfig), ScriptOf(cli));
    QCOMPARE(theConfig.System.SN, cli.System.SN);
    QCOMPARE(theConfig.System.Version, cli.System.Version);
    QCOMPARE(theConfig.System.DeviceModel, cli.System.DeviceModel);
    QCOMPARE(theConfig.Drivers[0].Id, cli.Drivers[0].Id);

    f->SwitchView(kOutputForm);
    QCOMPARE(Coefficient(f, 0, 0)->text(), QStringLiteral("0"));
    QCOMPARE(Coefficient(f, 0, 1)->text(), QStringLiteral("1"));
    QVERIFY(!Marked(f));
}

void TestFormSafety::mergeLinesKeepsWhatTheFormsShow() {
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    const QString full = fx.Path("full.txt");
    const QString one = fx.Path("one.txt");
    WriteFile(full, ScriptOf(FullConfig()));
    WriteFile(one, "Name One line\r\n");
    QVERIFY(fx.app->OpenDocumentFile(full));
    fx.app->SetFileChooser([&](CTessarSetupApp::FileDialogKind, const QString&) { return one; });
    QAction* merge = f->CommandAction(ID_FILE_MERGE_LINES);
    QVERIFY(merge && merge->isEnabled());
    merge->trigger();

    LoggerConfig expected = FullConfig();
    expected.System.Name = QStringLiteral("One line");
    QCOMPARE(ScriptOf(theConfig), ScriptOf(expected));
    QCOMPARE(fx.app->Document().GetPathName(), full);
    QVERIFY(Marked(f));
    f->SwitchView(kSystemForm);
    QCOMPARE(f->GetActiveView()->Item<QLineEdit>(IDC_NAME)->text(), QStringLiteral("One line"));
    QVERIFY(fx.questions.empty());
}

void TestFormSafety::retrieveAsksBeforeReplacingEdits_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("started");
    QTest::addRow("Cancel") << int(QMessageBox::Cancel) << false;
    QTest::addRow("Discard") << int(QMessageBox::Discard) << true;
}

// Unsaved edits are asked about before a retrieve; Cancel leaves the forms
// and the wire alone.
void TestFormSafety::retrieveAsksBeforeReplacingEdits() {
    QFETCH(int, answer);
    QFETCH(bool, started);
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    QVERIFY(fx.app->DoSave(fx.Path("station.txt")));
    f->SwitchView(kSystemForm);
    auto* name = f->GetActiveView()->Item<QLineEdit>(IDC_NAME);
    name->selectAll();
    QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QStringLiteral("UNSAVED EDIT"),
                        Qt::NoModifier);
    fx.answers.push_back(QMessageBox::StandardButton(answer));
    // No port: a retrieve that starts ends at once with its message.
    theConfig.Link.PortName = QStringLiteral("COM200");
    f->GetActiveView()->Item<QComboBox>(IDC_PORT)->setEditText(QStringLiteral("COM200"));
    f->GetActiveView()->Item<QPushButton>(LinkPanelOf(kSystemForm)->retrieve)->click();

    QCOMPARE(fx.questions.size(), size_t(1));
    QCOMPARE(fx.questions[0].text, QStringLiteral("Save changes to station.txt?"));
    QCOMPARE(fx.questions[0].buttons,
             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(ActivityFlags.load() != 0, started);
    if (started)
        QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 30000);
    QCOMPARE(name->text(), QStringLiteral("UNSAVED EDIT"));
}

// Port, bit rate and "Set System Time" survive New, Open and a restart, and
// choosing them is no change of the document.
void TestFormSafety::linkChoiceStaysWithThePc() {
    AppFixture fx;
    StartupOptions options;
    options.port = QStringLiteral("COM3");
    QVERIFY(fx.Start(options));
    CMainFrame* f = fx.Frame();
    f->SwitchView(kSystemForm);
    CView* form = f->GetActiveView();
    auto* speed = form->Item<QComboBox>(IDC_SPEED);
    speed->setFocus();
    speed->setCurrentIndex(speed->findText(QStringLiteral("9600")));
    Q_EMIT speed->activated(speed->currentIndex());
    form->Item<QAbstractButton>(LinkPanelOf(kSystemForm)->setTime)->click();
    QVERIFY2(!Marked(f), qPrintable(f->windowTitle()));
    f->SwitchView(1);
    QVERIFY(!Marked(f));
    auto check = [&](const char* when) {
        QVERIFY2(theConfig.Link.PortName == u"COM3", when);
        QVERIFY2(theConfig.Link.PortSpeed == u"9600", when);
        QVERIFY2(theConfig.Link.SetSystemTime == 1, when);
        auto* view = qobject_cast<CConfigFormView*>(f->GetActiveView());
        QVERIFY2(view && view->PortCombo()->currentText() == u"COM3", when);
        QVERIFY2(!Marked(f), when);
    };
    check("stored");
    QVERIFY(fx.app->OnFileNew());
    check("after New");
    const QString one = fx.Path("one.txt");
    WriteFile(one, "Name One line\r\n");
    QVERIFY(fx.app->OpenDocumentFile(one));
    check("after Open");
    QVERIFY(f->close());

    // The next run, without --port.
    fx.app.reset();
    theConfig = LoggerConfig{};
    fx.app = std::make_unique<CTessarSetupApp>();
    fx.app->Document().SetPortProbe([&fx](int n) { return fx.ports.count(n) > 0; });
    QVERIFY(fx.Start());
    f = fx.Frame();
    check("after a restart");
}

// What a logger reported about itself is gone after New and after Open of a
// file that does not carry it, and the report names no logger.
void TestFormSafety::loggerIdentityGoesWithItsConfiguration() {
    AppFixture fx;
    QVERIFY(fx.Start());
    auto retrieved = [] {
        theConfig.System.SN = QStringLiteral("SN-0742-1");
        theConfig.System.Version = QStringLiteral("Version 2.41");
        theConfig.System.DeviceModel = QStringLiteral("Model X");
        theConfig.System.DateDay = QStringLiteral("12");
        theConfig.System.TimeHour = QStringLiteral("10");
        theConfig.Drivers[1] = {7, 1, QStringLiteral("SDI12")};
    };
    auto cleared = [](const char* when) {
        QVERIFY2(theConfig.System.SN.isEmpty(), when);
        QVERIFY2(theConfig.System.Version.isEmpty(), when);
        QVERIFY2(theConfig.System.DeviceModel.isEmpty(), when);
        QVERIFY2(theConfig.System.DateDay.isEmpty(), when);
        QVERIFY2(theConfig.System.TimeHour.isEmpty(), when);
        QVERIFY2(theConfig.Drivers[1].Id == 0, when);
    };
    retrieved();
    QVERIFY(fx.app->OnFileNew());
    cleared("after New");
    fx.Frame()->SwitchView(kSystemForm);
    retrieved();
    const QString one = fx.Path("one.txt");
    WriteFile(one, "Name One line\r\n");
    QVERIFY(fx.app->OpenDocumentFile(one));
    cleared("after Open");
    const ConfigReport report = BuildConfigReport(theConfig, {QStringLiteral("one.txt"), {}});
    for (const auto& fact : report.facts) {
        QVERIFY(fact.first != u"Model");
        QVERIFY(fact.first != u"Firmware");
        QVERIFY(fact.first != u"Logger clock");
    }
}

// Send, Retrieve and Set Default Config are in the Logger menu with keys no
// other command has, and behave as the buttons do.
void TestFormSafety::loggerMenuReachesTheTasks() {
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    const struct {
        int command;
        const char* key;
    } entries[] = {{ID_LOGGER_RETRIEVE, "F5"},
                   {ID_LOGGER_SEND, "F9"},
                   {32790, "F7"}, // Compare with Logger
                   {ID_LOGGER_SET_DEFAULT, "Ctrl+Shift+F9"}};
    QMenu* logger = nullptr;
    for (QAction* a : f->menuBar()->actions())
        if (a->text() == u"&Logger")
            logger = a->menu();
    QVERIFY(logger);
    for (const auto& e : entries) {
        QAction* a = f->CommandAction(e.command);
        QVERIFY(a);
        QVERIFY(logger->actions().contains(a));
        QCOMPARE(a->shortcut(), QKeySequence(QString::fromLatin1(e.key)));
    }
    QStringList keys;
    for (QAction* a : f->findChildren<QAction*>())
        for (const QKeySequence& k : a->shortcuts())
            keys << k.toString();
    for (const QString& k : keys)
        QVERIFY2(keys.count(k) == 1, qPrintable(k));

    // A refused value stops Send from the menu as from the button.
    TypeCoefficient(f, QStringLiteral("2x"));
    f->CommandAction(ID_LOGGER_SEND)->trigger();
    QCOMPARE(ActivityFlags.load(), 0u);
    QCOMPARE(fx.messages.size(), size_t(1));
    // Unsaved changes are asked about before Retrieve; Cancel starts nothing.
    Coefficient(f, 0, 0)->setText(QStringLiteral("2"));
    f->CommandAction(ID_LOGGER_RETRIEVE)->trigger();
    QCOMPARE(fx.questions.size(), size_t(1));
    QCOMPARE(fx.questions[0].text, QStringLiteral("Save changes to Untitled?"));
    QCOMPARE(ActivityFlags.load(), 0u);
    QCOMPARE(theConfig.Polys[0].A0, 2.0f);
}

// The answers of a question have their keys (Alt+S saves, Alt+D discards),
// whatever texts the platform gives its buttons.
void TestFormSafety::questionButtonsHaveKeys() {
    SetQuestionHook(nullptr);
    QStringList texts;
    QTimer::singleShot(0, [&texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* b : box->buttons())
            texts << b->text();
        box->button(QMessageBox::Discard)->click();
    });
    QuestionRecord question;
    question.caption = QStringLiteral("CorvinaSetup");
    question.text = QStringLiteral("Save changes to station.txt?");
    question.buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    question.defaultButton = QMessageBox::Save;
    QCOMPARE(AskQuestion(nullptr, question), QMessageBox::Discard);
    QVERIFY2(texts.contains(QStringLiteral("&Save")), qPrintable(texts.join(u',')));
    QVERIFY(texts.contains(QStringLiteral("&Discard")));
}

void TestFormSafety::sensorListShowsWholeNames() {
    LoggerConfig cfg;
    cfg.Sensors[0].Kind = QStringLiteral("analog");
    cfg.Sensors[0].Name = QStringLiteral("Pyranometer with a very long name, heated, 4-20 mA");
    cfg.Sensors[0].Channels[0] = 1;
    QComboBox combo;
    combo.setEditable(true);
    combo.resize(60, 20);
    FillSensorCombo(&combo, cfg, QStringLiteral("analog"), 1);
    QCOMPARE(combo.count(), 1);
    QVERIFY(combo.view()->minimumWidth() >= combo.view()->sizeHintForColumn(0));
    QVERIFY(combo.view()->minimumWidth() > combo.width());
}

// Small, the link panel with Send and Retrieve stays in view beside the
// scrolling form; large, the live table and the outputs grid take the room.
void TestFormSafety::windowReflows() {
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    f->SwitchView(9);
    const QSize firstRun = f->GetActiveView()->findChild<QTableView*>()->size();
    f->SwitchView(kOutputForm);
    auto* outputs = qobject_cast<COutputView*>(f->GetActiveView());
    QVERIFY(outputs);
    const int inputWidth = outputs->InputCombo(0)->width();
    const int coefficientWidth = outputs->Coefficient(kPolynomials - 1, 3)->width();
    f->resize(640, 480);
    for (int form = 1; form <= 8; ++form) {
        f->SwitchView(form);
        QTest::qWait(20);
        auto* view = qobject_cast<CConfigFormView*>(f->GetActiveView());
        QVERIFY(view && view->LinkSide());
        const LinkPanelIds* link = LinkPanelOf(form);
        for (int id : {link->send, link->retrieve, IDC_PORT, IDC_SPEED}) {
            QWidget* w = view->GetDlgItem(id);
            QVERIFY(w->isVisible());
            const QRect inView(w->mapTo(view, QPoint(0, 0)), w->size());
            QVERIFY2(view->rect().contains(inView),
                     qPrintable(QStringLiteral("form %1, control %2").arg(form).arg(id)));
        }
    }
    // The analog rows the logger model lacks leave a band that says why.
    f->SwitchView(1);
    QLabel* note = nullptr;
    for (auto* l : f->GetActiveView()->findChildren<QLabel*>())
        if (l->text().startsWith(u"AIN5 to AIN8"))
            note = l;
    QVERIFY(note);
    QCOMPARE(note->isVisible(), f->GetActiveView()->GetDlgItem(1086)->isHidden());

    f->resize(1600, 1000);
    f->SwitchView(9);
    QTest::qWait(20);
    auto* table = f->GetActiveView()->findChild<QTableView*>();
    QVERIFY2(table->width() > firstRun.width() + 400 && table->height() > firstRun.height() + 300,
             qPrintable(QStringLiteral("%1x%2").arg(table->width()).arg(table->height())));
    // The lines and buttons below the table stay below it, in view.
    auto* start = f->GetActiveView()->GetDlgItem(1550);
    QVERIFY(start->y() > table->geometry().bottom());
    QVERIFY(start->mapTo(f, QPoint(0, start->height())).y() < f->height());

    // The outputs grid widens with the window, its last box still in view.
    f->SwitchView(kOutputForm);
    QTest::qWait(20);
    QVERIFY(outputs->InputCombo(0)->width() > inputWidth + 150);
    QLineEdit* last = outputs->Coefficient(kPolynomials - 1, 3);
    QVERIFY(last->width() > coefficientWidth + 50);
    QVERIFY(outputs->viewport()->rect().contains(
        QRect(last->mapTo(outputs->viewport(), QPoint(0, 0)), last->size()).topRight()));
}

QTEST_MAIN(TestFormSafety)
#include "tst_formsafety.moc"
