// The main frame: start-up state, switching forms, refresh from a worker.
#include "aboutdlg.h"
#include "apptestfixture.h"
#include "formtable.h"
#include "linkpanel.h"
#include "lockkeys.h"
#include "view.h"
#include "windowmessage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <thread>

using namespace corvina;

namespace {
// Returns a form's port combo box, looked up by its control ID.
QComboBox* Port(CView* v) {
    return v->Item<QComboBox>(IDC_PORT);
}
// Returns a form's bit-rate combo box, looked up the same way as Port.
QComboBox* Speed(CView* v) {
    return v->Item<QComboBox>(IDC_SPEED);
}
} // namespace

class TestMainFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test runs against a freshly started fixture and main frame.
    void init() {
        m_fx = std::make_unique<AppFixture>();
        QVERIFY(m_fx->Start());
    }
    void cleanup() { m_fx.reset(); }

    void startsWithAnalogFormAndEightHidden();
    void shellCarriesMenuToolbarAndStatusBar();
    void switchStoresOldFormAndLoadsNew();
    void portAndBitRateShowOnTheNextForm_data();
    void portAndBitRateShowOnTheNextForm();
    void switchToShownFormOnlyStores();
    void switchToUnknownNumberOnlyStores();
    void toolbarButtonsSwitchForms();
    void refreshPostedFromWorkerReloadsActiveForm();
    void progressPostedFromWorkerShowsOnActiveForm();
    void lockIndicatorsShowThePlatformsStateNotKeyPresses();
    void retrieveTwiceStartsOneTask();
    void profileAppliedToEachFormItShows();
    void aboutBoxFromItsTemplate();

private:
    std::unique_ptr<AppFixture> m_fx;
};

void TestMainFrame::startsWithAnalogFormAndEightHidden() {
    CMainFrame* f = m_fx->Frame();
    QCOMPARE(f->windowTitle(), QStringLiteral("CorvinaSetup - Untitled"));
    QCOMPARE(f->size(), QSize(1024, 600));
    // Nine views in all: the active analog form plus forms 2 to 9, each hidden and each found by
    // its number.
    QCOMPARE(f->Views().size(), size_t(9));
    CView* active = f->GetActiveView();
    QVERIFY(active);
    QCOMPARE(FormNumberOfView(active), 1);
    QVERIFY(active->isVisible());
    // The active view carries the first pane's ID instead of its form number.
    QCOMPARE(active->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    for (int n = 2; n <= 9; ++n) {
        CView* v = f->FindView(n);
        QVERIFY2(v, qPrintable(QString::number(n)));
        QCOMPARE(FormNumberOfView(v), n);
        QVERIFY(!v->isVisible());
    }
    // The ports found at start-up are listed; the first is shown.
    QCOMPARE(Port(active)->count(), 3);
    QCOMPARE(Port(active)->currentText(), QStringLiteral("COM1"));
    // The analog form was active during the initial update: its profile applies.
    QVERIFY(active->GetDlgItem(IDC_LOGO)->isVisible());
    QVERIFY(!active->GetDlgItem(1595)->isVisible());
}

void TestMainFrame::shellCarriesMenuToolbarAndStatusBar() {
    CMainFrame* f = m_fx->Frame();
    QStringList labels;
    for (auto* a : f->ToolBar()->actions())
        if (!a->isSeparator())
            labels << a->text();
    QCOMPARE(labels, (QStringList{"Analog", "Digital", "Serial", "Internal", "Output", "EWS",
                                  "System", "Modem", "LiveView"}));
    // Nine buttons with one separator between each neighbouring pair: 9 + 8 = 17 actions.
    QCOMPARE(f->ToolBar()->actions().size(), 17); // a separator between neighbours
    QCOMPARE(f->CommandAction(32774)->text(), QStringLiteral("LiveView"));
    // The status bar holds one label per lock indicator, found by object name, and a message pane
    // that reads Ready after start-up.
    for (const char* pane : {"CAP", "NUM", "SCRL"})
        QVERIFY(f->statusBar()->findChild<QLabel*>(QString::fromLatin1(pane)));
    QCOMPARE(f->statusBar()->findChild<QLabel*>(QStringLiteral("messagePane"))->text(),
             QStringLiteral("Ready"));
    // Commands without a handler are disabled, with their keys.
    for (int id : {57643, 57635, 57634, 57637})
        QVERIFY2(!f->CommandAction(id)->isEnabled(), qPrintable(QString::number(id)));
    // A command can carry more than one shortcut, and all of them are kept on its action.
    QCOMPARE(f->CommandAction(57643)->shortcuts(),
             (QList<QKeySequence>{QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")}));
    QCOMPARE(f->CommandAction(57600)->shortcut(), QKeySequence("Ctrl+N"));
    QCOMPARE(f->CommandAction(57600)->statusTip(), QStringLiteral("Create a new document"));
    QStringList menus;
    for (auto* a : f->menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, (QStringList{"&File", "&Logger", "&Edit", "&View", "&Help"}));
    // View menu toggles the bars.
    f->CommandAction(59393)->trigger();
    QVERIFY(!f->statusBar()->isVisible());
    f->CommandAction(59393)->trigger();
    QVERIFY(f->statusBar()->isVisible());
}

// A switch stores the old form's controls into theConfig before the new form is loaded from it.
void TestMainFrame::switchStoresOldFormAndLoadsNew() {
    CMainFrame* f = m_fx->Frame();
    CView* analog = f->GetActiveView();
    CView* serial = f->FindView(3);
    Port(analog)->setEditText(QStringLiteral("COM3"));
    // The model gets the speed directly, so the serial form shows 38400 once it loads from
    // theConfig after the switch.
    theConfig.Link.PortSpeed = QStringLiteral("38400"); // not yet on the serial form
    Speed(analog)->setEditText(QStringLiteral("38400"));
    f->SwitchView(3);
    // The port typed on the analog form reached the model during the switch.
    QCOMPARE(theConfig.Link.PortName, QStringLiteral("COM3"));
    QCOMPARE(f->GetActiveView(), serial);
    QVERIFY(serial->isVisible());
    QVERIFY(!analog->isVisible());
    QCOMPARE(serial->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    // The form that leaves the view takes its form number, 1, as its control ID, and the form
    // shown takes the first pane's ID.
    QCOMPARE(analog->GetDlgCtrlID(), 1);
    QCOMPARE(Port(serial)->currentText(), QStringLiteral("COM3"));
    QCOMPARE(Speed(serial)->currentText(), QStringLiteral("38400"));
    // And back: the analog form is found by its number again.
    f->SwitchView(1);
    QCOMPARE(f->GetActiveView(), analog);
    // Back on the analog form, the serial form takes its number 3 as its ID again.
    QCOMPARE(serial->GetDlgCtrlID(), 3);
}

// Eight rows: 1 to 2 through 7 to 8, then 8 back to 1.
void TestMainFrame::portAndBitRateShowOnTheNextForm_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    for (int n = 1; n < 8; ++n)
        QTest::addRow("%d to %d", n, n + 1) << n << n + 1;
    QTest::addRow("8 to 1") << 8 << 1;
}

void TestMainFrame::portAndBitRateShowOnTheNextForm() {
    QFETCH(int, from);
    QFETCH(int, to);
    CMainFrame* f = m_fx->Frame();
    f->SwitchView(from);
    CView* a = f->GetActiveView();
    QCOMPARE(FormNumberOfView(a), from);
    // Port, bit rate and the set-time box are changed on the source form only; the switch has to
    // carry all three to the target form.
    Port(a)->setCurrentIndex(Port(a)->findText(QStringLiteral("COM10")));
    // Index 2 of the bit-rate list reads 9600, as the check on the target form shows.
    Speed(a)->setCurrentIndex(2);
    auto* setTime = a->Item<QAbstractButton>(static_cast<CConfigFormView*>(a)->LinkIds().setTime);
    setTime->setChecked(true);
    f->SwitchView(to);
    CView* b = f->GetActiveView();
    QCOMPARE(FormNumberOfView(b), to);
    QCOMPARE(Port(b)->currentText(), QStringLiteral("COM10"));
    QCOMPARE(Speed(b)->currentText(), QStringLiteral("9600"));
    QVERIFY(
        b->Item<QAbstractButton>(static_cast<CConfigFormView*>(b)->LinkIds().setTime)->isChecked());
}

// Switching to the form already shown stores its controls and changes nothing else.
void TestMainFrame::switchToShownFormOnlyStores() {
    CMainFrame* f = m_fx->Frame();
    CView* analog = f->GetActiveView();
    Port(analog)->setEditText(QStringLiteral("COM3"));
    f->SwitchView(1);
    QCOMPARE(theConfig.Link.PortName, QStringLiteral("COM3"));
    QCOMPARE(f->GetActiveView(), analog);
    QCOMPARE(analog->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    // FindView finds no view for number 1 while that form is active, since the active form holds
    // the pane ID rather than its number.
    QVERIFY(!f->FindView(1));
}

void TestMainFrame::switchToUnknownNumberOnlyStores() {
    CMainFrame* f = m_fx->Frame();
    CView* analog = f->GetActiveView();
    // 0, 10 and -1 name no form; the rounds store COM20, COM30 and COM19 in turn and leave the
    // analog form active.
    for (int n : {0, 10, -1}) {
        Port(analog)->setEditText(QStringLiteral("COM%1").arg(n + 20));
        f->SwitchView(n);
        QCOMPARE(theConfig.Link.PortName, QStringLiteral("COM%1").arg(n + 20));
        QCOMPARE(f->GetActiveView(), analog);
    }
}

void TestMainFrame::toolbarButtonsSwitchForms() {
    CMainFrame* f = m_fx->Frame();
    // Each form in the table has a toolbar button named after its command ID, and clicking it must
    // make that form active and visible.
    for (const auto& form : FormTable()) {
        auto* button =
            f->ToolBar()->findChild<QToolButton*>(QStringLiteral("button%1").arg(form.command));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(FormNumberOfView(f->GetActiveView()), form.number);
        QVERIFY(f->GetActiveView()->isVisible());
    }
}

void TestMainFrame::refreshPostedFromWorkerReloadsActiveForm() {
    CMainFrame* f = m_fx->Frame();
    CView* analog = f->GetActiveView();
    // This edit is never stored: the refresh reloads the form from theConfig and overwrites it
    // with COM10.
    Port(analog)->setEditText(QStringLiteral("unsaved edit"));
    // A task hands its result to the model, then asks for the refresh.
    theConfig.Link.PortName = QStringLiteral("COM10");
    // The message is posted from another thread that is joined at once, so it reaches the frame
    // only through the event loop, which QTRY_COMPARE runs while it waits.
    std::thread worker([] { PostMainWindowMessage(WM_REFRESH_VIEWS); });
    worker.join();
    QTRY_COMPARE(Port(analog)->currentText(), QStringLiteral("COM10"));
    // Calling the handler directly returns 0.
    QCOMPARE(f->OnRefreshViews(), 0);
}

void TestMainFrame::progressPostedFromWorkerShowsOnActiveForm() {
    CMainFrame* f = m_fx->Frame();
    f->SwitchView(5);
    auto* out = static_cast<CConfigFormView*>(f->GetActiveView());
    auto* analog = static_cast<CConfigFormView*>(f->FindView(1));
    // The job runner reports from its worker thread.
    std::thread worker([f] { Q_EMIT f->TaskRunner().progress(40); });
    worker.join();
    QTRY_COMPARE(out->Progress()->value(), 40);
    QCOMPARE(analog->Progress()->value(), 0);
    // On the live form nothing shows and nothing breaks.
    f->SwitchView(9);
    // Form 9 is active now; after a short wait for queued events, form 5 still shows 40.
    Q_EMIT f->TaskRunner().progress(70);
    QTest::qWait(20);
    QCOMPARE(out->Progress()->value(), 40);
}

// The indicators show what the windowing system reports, or are left out
// where it reports nothing (the offscreen platform): a lock key press is no
// news of its own, since a lock may have been on before the program started.
void TestMainFrame::lockIndicatorsShowThePlatformsStateNotKeyPresses() {
    CMainFrame* f = m_fx->Frame();
    QWidget* target = Port(f->GetActiveView());
    target->setFocus();
    // Key clicks go to the widget that really holds focus when there is one, else to the port box.
    if (QApplication::focusWidget())
        target = QApplication::focusWidget();
    for (int presses = 0; presses < 3; ++presses) {
        // The state is queried afresh each round, after the last round's key clicks; the labels
        // are shown only when the platform reports a state, and each one is enabled only while its
        // lock is on.
        const std::optional<LockKeyState> state = QueryLockKeys();
        const bool on[] = {state && state->capsLock, state && state->numLock,
                           state && state->scrollLock};
        int i = 0;
        for (const char* name : {"CAP", "NUM", "SCRL"}) {
            auto* label = f->statusBar()->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY(label);
            QCOMPARE(label->isVisibleTo(f->statusBar()), state.has_value());
            QCOMPARE(label->isEnabled(), on[i++]);
        }
        for (const Qt::Key key : {Qt::Key_CapsLock, Qt::Key_NumLock, Qt::Key_ScrollLock})
            QTest::keyClick(target, key);
    }
}

void TestMainFrame::retrieveTwiceStartsOneTask() {
    CMainFrame* f = m_fx->Frame();
    std::vector<LoggerTaskKind> started;
    // The launcher only records the kind of each task started, so no real task runs.
    f->Tasks().SetLauncher([&](LoggerTaskKind t) { started.push_back(t); });
    auto* analog = static_cast<CConfigFormView*>(f->GetActiveView());
    Port(analog)->setEditText(QStringLiteral("COM3"));
    auto* retrieve = analog->Item<QPushButton>(analog->LinkIds().retrieve);
    QTest::mouseClick(retrieve, Qt::LeftButton);
    // The second click comes while the retrieve's activity bit is still set and starts nothing;
    // the send click is refused for the same reason.
    QTest::mouseClick(retrieve, Qt::LeftButton);
    QTest::mouseClick(analog->Item<QPushButton>(analog->LinkIds().send), Qt::LeftButton);
    QCOMPARE(started, std::vector<LoggerTaskKind>{LoggerTaskKind::Retrieve});
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivityRetrieve));
    QCOMPARE(theConfig.Link.PortName, QStringLiteral("COM3")); // stored before the start
    // Clearing the bit ends the retrieve, so the next send click starts a send and sets only its
    // own bit.
    ClearActivityBit(LoggerTaskKind::Retrieve);
    QTest::mouseClick(analog->Item<QPushButton>(analog->LinkIds().send), Qt::LeftButton);
    QCOMPARE(started.back(), LoggerTaskKind::Send);
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivitySend));
}

void TestMainFrame::profileAppliedToEachFormItShows() {
    CMainFrame* f = m_fx->Frame();
    // Forms 1 to 8 each show the logo and hide the device selector and its label once they are
    // shown.
    for (int n = 1; n <= 8; ++n) {
        f->SwitchView(n);
        auto* v = static_cast<CConfigFormView*>(f->GetActiveView());
        QVERIFY2(v->GetDlgItem(IDC_LOGO)->isVisible(), qPrintable(QString::number(n)));
        QVERIFY(!v->GetDlgItem(v->LinkIds().device)->isVisible());
        QVERIFY(!v->GetDlgItem(v->LinkIds().deviceLabel)->isVisible());
    }
    // Form 9 is checked apart from the others, without LinkIds: its logo shows and one control is
    // hidden.
    f->SwitchView(9);
    QVERIFY(f->GetActiveView()->GetDlgItem(IDC_LOGO)->isVisible());
    QVERIFY(!f->GetActiveView()->GetDlgItem(1549)->isVisible());
}

void TestMainFrame::aboutBoxFromItsTemplate() {
    CAboutDlg about(m_fx->Frame());
    QCOMPARE(about.windowTitle(), QStringLiteral("About CorvinaSetup"));
    QStringList texts;
    for (auto* l : about.findChildren<QLabel*>())
        texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("CorvinaSetup, Version 1.10")));
    // The OK button is found by its object name "1", and clicking it accepts the dialog.
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("1"));
    QVERIFY(ok && ok->text() == QStringLiteral("OK"));
    about.show();
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(about.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
