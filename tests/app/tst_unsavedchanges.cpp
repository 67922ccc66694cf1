// Unsaved changes are never lost without a question: the title's mark, the
// "Save changes?" question before Close (also by Ctrl+Q), New, Open and a
// recent file, Save As asking about the file it will really replace, and the
// recent-file entries.
#include "apptestfixture.h"
#include "shellresources.h"
#include "view.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

using namespace corvina;

namespace {

constexpr int kSystemForm = 7;
constexpr int IDC_NAME = 1526;
constexpr int IDC_DATA_FORMAT = 1534;
constexpr int IDC_EWS = 1075;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Marked(CMainFrame* f) {
    return f->windowTitle().endsWith(QStringLiteral(" *"));
}

// The system form shown, with the name typed into it (not yet stored).
void TypeName(CMainFrame* f, const QString& text) {
    f->SwitchView(kSystemForm);
    auto* name = f->GetActiveView()->Item<QLineEdit>(IDC_NAME);
    name->selectAll();
    // One key press with the whole text: it may hold characters no key has.
    QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, text, Qt::NoModifier);
}

} // namespace

class TestUnsavedChanges : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Closing the main window must not end the test run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void userEditMarksTitleUntilStoredBack_data();
    void userEditMarksTitleUntilStoredBack();
    void saveAndRefreshClearTheMark();
    void questionBeforeReplacingTheConfiguration_data();
    void questionBeforeReplacingTheConfiguration();
    void failedSaveCancelsTheAction();
    void realQuestionBoxSavesUntitledThroughSaveAs();
    void saveAsAsksAboutTheNameWithItsExtension_data();
    void saveAsAsksAboutTheNameWithItsExtension();
    void recentEntriesShowPathsAsTheyAre();
};

void TestUnsavedChanges::userEditMarksTitleUntilStoredBack_data() {
    QTest::addColumn<int>("control");
    QTest::addRow("typed name") << IDC_NAME;
    QTest::addRow("data format chosen") << IDC_DATA_FORMAT;
    QTest::addRow("EWS ticked") << IDC_EWS;
}

// The edit shows at once; changing it back shows no change once the form is
// stored, and a change that stays keeps the mark.
void TestUnsavedChanges::userEditMarksTitleUntilStoredBack() {
    QFETCH(int, control);
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    f->SwitchView(kSystemForm);
    QVERIFY(!Marked(f));
    CView* form = f->GetActiveView();
    QWidget* w = form->GetDlgItem(control);
    QVERIFY(w && w->isEnabled());
    auto edit = [&] {
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            QTest::keyClicks(e, QStringLiteral("X"));
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            c->setFocus();
            QTest::keyClick(c, Qt::Key_Down);
        } else {
            qobject_cast<QCheckBox*>(w)->click();
        }
    };
    auto undo = [&] {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            QTest::keyClick(e, Qt::Key_Backspace);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            QTest::keyClick(c, Qt::Key_Up);
        else
            qobject_cast<QCheckBox*>(w)->click();
    };
    edit();
    QVERIFY2(Marked(f), qPrintable(f->windowTitle()));
    QCOMPARE(f->windowTitle(), QStringLiteral("CorvinaSetup - Untitled *"));
    undo();
    QVERIFY(Marked(f));         // not known before the form is stored
    f->SwitchView(kSystemForm); // stores the visible form
    QVERIFY2(!Marked(f), qPrintable(f->windowTitle()));
    edit();
    f->SwitchView(1);
    QVERIFY(Marked(f));
}

// Saving and a finished task's refresh (the model changed under the forms)
// set the mark from the model.
void TestUnsavedChanges::saveAndRefreshClearTheMark() {
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    TypeName(f, QStringLiteral("Hut 4"));
    QVERIFY(Marked(f));
    QVERIFY(fx.app->DoSave(fx.Path("station.txt")));
    QCOMPARE(f->windowTitle(), QStringLiteral("CorvinaSetup - station.txt"));
    QVERIFY(ReadAll(fx.Path("station.txt")).contains("Name Hut 4\r\n"));
    // A retrieve or reset taken over changes the model, then refreshes.
    theConfig.System.LogInterval = 777;
    f->OnRefreshViews();
    QCOMPARE(f->windowTitle(), QStringLiteral("CorvinaSetup - station.txt *"));
    theConfig.System.LogInterval = 0;
    QCOMPARE(f->GetActiveView()->Item<QLineEdit>(IDC_NAME)->text(), QStringLiteral("Hut 4"));
}

void TestUnsavedChanges::questionBeforeReplacingTheConfiguration_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer");
    for (const char* action : {"close", "ctrl+q", "new", "open", "recent"}) {
        QTest::addRow("%s, Save", action) << action << int(QMessageBox::Save);
        QTest::addRow("%s, Discard", action) << action << int(QMessageBox::Discard);
        QTest::addRow("%s, Cancel", action) << action << int(QMessageBox::Cancel);
    }
}

// The name is typed into the visible form and not stored: the question still
// sees it, and Save writes it.
void TestUnsavedChanges::questionBeforeReplacingTheConfiguration() {
    QFETCH(QString, action);
    QFETCH(int, answer);
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    const QString station = fx.Path("station.txt");
    const QString other = fx.Path("other.txt");
    {
        QFile o(other);
        QVERIFY(o.open(QIODevice::WriteOnly));
        o.write("Name Other\r\n");
    }
    QVERIFY(fx.app->OpenDocumentFile(other)); // now in the recent files
    QVERIFY(fx.app->DoSave(station));
    const QByteArray before = ReadAll(station);
    TypeName(f, QStringLiteral("Typed"));
    fx.answers.push_back(QMessageBox::StandardButton(answer));
    fx.app->SetFileChooser([&](CTessarSetupApp::FileDialogKind, const QString&) { return other; });

    bool done = false;
    if (action == u"close") {
        done = f->close();
    } else if (action == u"ctrl+q") {
        // The key goes where typing goes: the field just typed into.
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        auto* name = f->GetActiveView()->Item<QLineEdit>(IDC_NAME);
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Q, Qt::ControlModifier);
        done = !f->isVisible();
    } else if (action == u"new") {
        done = fx.app->OnFileNew();
    } else if (action == u"open") {
        fx.app->OnFileOpen();
        done = fx.app->Document().GetPathName() == other;
    } else {
        QAction* entry = f->findChild<QAction*>(QStringLiteral("57617")); // other.txt
        QVERIFY(entry && entry->statusTip() == other);
        entry->trigger();
        done = fx.app->Document().GetPathName() == other;
    }

    QCOMPARE(fx.questions.size(), size_t(1));
    QCOMPARE(fx.questions[0].text, QStringLiteral("Save changes to station.txt?"));
    QCOMPARE(fx.questions[0].buttons,
             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(done, answer != QMessageBox::Cancel);
    QCOMPARE(f->isVisible(), !(done && (action == u"close" || action == u"ctrl+q")));
    if (answer == QMessageBox::Save)
        QVERIFY(ReadAll(station).contains("Name Typed\r\n"));
    else
        QCOMPARE(ReadAll(station), before);
    if (answer == QMessageBox::Cancel) {
        QCOMPARE(fx.app->Document().GetPathName(), station);
        QCOMPARE(f->windowTitle(), QStringLiteral("CorvinaSetup - station.txt *"));
        QCOMPARE(theConfig.System.Name, QStringLiteral("Typed"));
    }
}

// A save that fails (here: a text a file cannot hold) keeps the window and the
// configuration; nothing is replaced.
void TestUnsavedChanges::failedSaveCancelsTheAction() {
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    QVERIFY(fx.app->DoSave(fx.Path("station.txt")));
    TypeName(f, QString(QChar(0x20AC)));
    fx.answers = {QMessageBox::Save, QMessageBox::Save};
    QVERIFY(!f->close());
    QVERIFY(f->isVisible());
    QVERIFY(!fx.app->OnFileNew());
    QCOMPARE(theConfig.System.Name, QString(QChar(0x20AC)));
    QCOMPARE(fx.questions.size(), size_t(2));
    QCOMPARE(fx.messages.size(), size_t(2)); // why the save failed, each time
}

// The program's own message box, answered by clicking its button.
void TestUnsavedChanges::realQuestionBoxSavesUntitledThroughSaveAs() {
    AppFixture fx;
    QVERIFY(fx.Start());
    SetQuestionHook(nullptr);
    CMainFrame* f = fx.Frame();
    TypeName(f, QStringLiteral("Fresh"));
    const QString path = fx.Path("fresh.txt");
    QStringList dialogs;
    fx.app->SetFileChooser([&](CTessarSetupApp::FileDialogKind kind, const QString&) {
        dialogs << (kind == CTessarSetupApp::FileDialogKind::Save ? "save" : "open");
        return path;
    });
    QString shown;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->text();
        box->button(QMessageBox::Save)->click();
    });
    answerer.start(20);
    QVERIFY(f->close());
    answerer.stop();
    QCOMPARE(shown, QStringLiteral("Save changes to Untitled?"));
    QCOMPARE(dialogs, QStringList{"save"});
    QVERIFY(ReadAll(path).contains("Name Fresh\r\n"));
    QVERIFY(!f->isVisible());
}

void TestUnsavedChanges::saveAsAsksAboutTheNameWithItsExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("replaced");
    QTest::addRow("site, replace") << "site" << QList<int>{QMessageBox::Yes} << 1 << true;
    QTest::addRow("site, keep") << "site" << QList<int>{QMessageBox::No} << 1 << false;
    QTest::addRow("site.txt, keep") << "site.txt" << QList<int>{QMessageBox::No} << 1 << false;
    QTest::addRow("new name") << "other" << QList<int>{} << 0 << false;
}

void TestUnsavedChanges::saveAsAsksAboutTheNameWithItsExtension() {
    QFETCH(QString, typed);
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(bool, replaced);
    AppFixture fx;
    QVERIFY(fx.Start());
    const QString site = fx.Path("site.txt");
    {
        QFile f(site);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Name Kept\r\n");
    }
    for (int a : answers)
        fx.answers.push_back(QMessageBox::StandardButton(a));
    int dialogs = 0;
    // A "No" shows the dialog again; the second time it is cancelled.
    fx.app->SetFileChooser([&](CTessarSetupApp::FileDialogKind, const QString&) {
        return ++dialogs == 1 ? fx.Path(typed) : QString();
    });
    const bool saved = fx.app->OnFileSaveAs();
    QCOMPARE(int(fx.questions.size()), questions);
    if (questions > 0)
        QCOMPARE(fx.questions[0].text,
                 QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(site));
    QCOMPARE(ReadAll(site) != "Name Kept\r\n", replaced);
    QCOMPARE(saved, replaced || questions == 0);
    QCOMPARE(dialogs, saved ? 1 : 2);
    if (questions == 0)
        QVERIFY(QFile::exists(fx.Path("other.txt")));
}

// "&" is not taken as a mnemonic; a long path is cut in the middle, and the
// whole path is in the tip.
void TestUnsavedChanges::recentEntriesShowPathsAsTheyAre() {
    AppFixture fx;
    QVERIFY(fx.Start());
    const QString amp = fx.Path("R&D.txt");
    QVERIFY(fx.app->DoSave(amp));
    QAction* entry = nullptr;
    for (QAction* a : fx.Frame()->findChildren<QAction*>(QStringLiteral("57616")))
        if (a->isVisible())
            entry = a; // not the hidden "Recent File" placeholder
    QVERIFY(entry);
    QCOMPARE(entry->text(), QStringLiteral("&1 %1").arg(fx.Path("R&&D.txt")));
    QCOMPARE(entry->statusTip(), amp);
    QCOMPARE(entry->toolTip(), amp);

    const QString deep = QStringLiteral("/srv/") + QString(200, u'd') + QStringLiteral("/end.txt");
    const QFontMetrics fm(QApplication::font());
    const QString text = RecentFileMenuText(2, deep, fm);
    QVERIFY(text.startsWith(QStringLiteral("&2 /srv/")));
    QVERIFY(text.endsWith(QStringLiteral("/end.txt")));
    QVERIFY(text.contains(QChar(0x2026)));
    QVERIFY(fm.horizontalAdvance(text) < fm.horizontalAdvance(deep));
}

QTEST_MAIN(TestUnsavedChanges)
#include "tst_unsavedchanges.moc"
