// Finding one's way with the keyboard: the View menu's form entries and their
// keys, next and previous form, and the toolbar button of the visible form
// shown checked.
#include "apptestfixture.h"
#include "formtable.h"
#include "shellresources.h"
#include "view.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

using namespace corvina;

namespace {

QMenu* ViewMenu(CMainFrame* f) {
    for (QAction* a : f->menuBar()->actions())
        if (a->text() == u"&View")
            return a->menu();
    return nullptr;
}

// The numbers of the forms whose toolbar buttons are shown checked.
QList<int> CheckedButtons(CMainFrame* f) {
    QList<int> checked;
    for (const auto& form : FormTable()) {
        auto* button =
            f->ToolBar()->findChild<QToolButton*>(QStringLiteral("button%1").arg(form.command));
        if (button && button->isChecked())
            checked << form.number;
    }
    return checked;
}

} // namespace

class TestFormKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_fx = std::make_unique<AppFixture>();
        QVERIFY(m_fx->Start());
        CMainFrame* f = m_fx->Frame();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
    }
    void cleanup() { m_fx.reset(); }

    void viewMenuListsTheFormsWithTheirKeys();
    void keysSwitchForms_data();
    void keysSwitchForms();
    void onlyTheVisibleFormsButtonIsChecked();

private:
    std::unique_ptr<AppFixture> m_fx;
};

void TestFormKeys::viewMenuListsTheFormsWithTheirKeys() {
    CMainFrame* f = m_fx->Frame();
    QMenu* view = ViewMenu(f);
    QVERIFY(view);
    QStringList entries;
    for (QAction* a : view->actions())
        entries << (a->isSeparator() ? QStringLiteral("-")
                                     : a->text() + u' ' + a->shortcut().toString());
    QCOMPARE(entries,
             (QStringList{"&Toolbar ", "&Status Bar ", "-", "Analog Ctrl+1", "Digital Ctrl+2",
                          "Serial Ctrl+3", "Internal Ctrl+4", "Output Ctrl+5", "EWS Ctrl+6",
                          "System Ctrl+7", "Modem Ctrl+8", "LiveView Ctrl+9", "-",
                          "&Next Form Ctrl+Tab", "&Previous Form Ctrl+Shift+Tab"}));
    // Each entry is its toolbar button's command, so the two cannot disagree.
    for (const auto& form : FormTable()) {
        QAction* a = f->CommandAction(form.command);
        QVERIFY(view->actions().contains(a));
        QVERIFY(f->ToolBar()->actions().contains(a));
    }
    QCOMPARE(f->CommandAction(ID_APP_EXIT)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

void TestFormKeys::keysSwitchForms_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("to");
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    for (int n = 1; n <= kFormCount; ++n)
        QTest::addRow("Ctrl+%d", n) << (n == 5 ? 1 : 5) << Qt::Key_1 + n - 1 << ctrl << n;
    QTest::addRow("Ctrl+Tab Internal to Output") << 4 << int(Qt::Key_Tab) << ctrl << 5;
    QTest::addRow("Ctrl+Tab LiveView round to Analog") << 9 << int(Qt::Key_Tab) << ctrl << 1;
    // Ctrl+Shift+Tab arrives from a keyboard as Backtab.
    QTest::addRow("Ctrl+Shift+Tab Analog round to LiveView")
        << 1 << int(Qt::Key_Backtab) << ctrlShift << 9;
    QTest::addRow("Ctrl+Shift+Tab Output to Internal") << 5 << int(Qt::Key_Tab) << ctrlShift << 4;
    QTest::addRow("Ctrl+Shift+Tab System to EWS") << 7 << int(Qt::Key_Backtab) << ctrlShift << 6;
}

// The keys work while the focus is in a form's text field, where a typing
// key would go.
void TestFormKeys::keysSwitchForms() {
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, to);
    CMainFrame* f = m_fx->Frame();
    f->SwitchView(from);
    QWidget* target = f->GetActiveView()->findChild<QLineEdit*>();
    if (!target)
        target = f->GetActiveView();
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(FormNumberOfView(f->GetActiveView()), to);
    QVERIFY(f->GetActiveView()->isVisible());
    QCOMPARE(CheckedButtons(f), QList<int>{to});
}

// A click on the visible form's button leaves it checked; any other button
// takes the check with its form. The menu entry shows the same check.
void TestFormKeys::onlyTheVisibleFormsButtonIsChecked() {
    CMainFrame* f = m_fx->Frame();
    QCOMPARE(CheckedButtons(f), QList<int>{kAnalogForm});
    for (int n : {1, 1, 3, 9, 9, 2, 8}) {
        auto* button = f->ToolBar()->findChild<QToolButton*>(
            QStringLiteral("button%1").arg(FindForm(n)->command));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(FormNumberOfView(f->GetActiveView()), n);
        QCOMPARE(CheckedButtons(f), QList<int>{n});
        QVERIFY(f->CommandAction(FindForm(n)->command)->isChecked());
    }
    // A switch that does not come from the button checks the button too.
    f->SwitchView(6);
    QCOMPARE(CheckedButtons(f), QList<int>{6});
}

QTEST_MAIN(TestFormKeys)
#include "tst_formkeys.moc"
