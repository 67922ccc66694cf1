// The file commands of the shell: New, Open, Save under the task guards, the
// recent-file list, and a start with a file name.
#include "apptestfixture.h"
#include "formtable.h"
#include "linkpanel.h"
#include "view.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace corvina;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY here only returns from this helper; the calling test goes on and fails later on
// the file's contents.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestShellFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newIsRefusedWhileATaskRuns_data();
    void newIsRefusedWhileATaskRuns();
    void saveDuringTaskLeavesFileUntouched_data();
    void saveDuringTaskLeavesFileUntouched();
    void saveThenOpenRestoresAndNamesTheWindow();
    void failedOpenChangesNothing();
    void openReportsSkippedLines();
    void openReadsLfLineEndsAndSaysSo();
    void fileWithoutConfigurationIsRefused();
    void recentFilesKeepFourNewestFirst();
    void startWithFileNameHasEveryForm();
    void startFileNoteHidesTheIdleText();
    void startWithUnreadableFileFails();
    void startWithPortSelectsIt();
    void realProbeListsLinkedPseudoTerminal();
    void startupArguments_data();
    void startupArguments();
};

// Each row sets a single activity bit, so every kind of running task is tried on its own.
void TestShellFiles::newIsRefusedWhileATaskRuns_data() {
    QTest::addColumn<uint>("bit");
    QTest::addRow("retrieve") << uint(kActivityRetrieve);
    QTest::addRow("send") << uint(kActivitySend);
    QTest::addRow("live view") << uint(kActivityLive);
    QTest::addRow("reset") << uint(kActivityReset);
}

// The save to kept.txt gives the window a name, and the later name change leaves unsaved work.
// fx.ports = {7} is the port list a successful New would pick up, so PortPresence[7] staying 0
// shows the refused New did not reach the probe.
void TestShellFiles::newIsRefusedWhileATaskRuns() {
    QFETCH(uint, bit);
    AppFixture fx;
    QVERIFY(fx.Start());
    QVERIFY(fx.app->DoSave(fx.Path("kept.txt")));
    theConfig.System.Name = QStringLiteral("kept");
    fx.ports = {7};
    ActivityFlags = bit;
    QVERIFY(!fx.app->OnFileNew());
    QCOMPARE(theConfig.System.Name, QStringLiteral("kept"));
    QCOMPARE(theConfig.PortPresence[7], 0);
    QCOMPARE(fx.Frame()->windowTitle(), QStringLiteral("CorvinaSetup - kept.txt"));
    QVERIFY(fx.messages.empty());
    // Only the live view can be stopped for New, so only it asks; the other tasks refuse silently
    // and leave the reason on the status bar.
    if (bit == kActivityLive) {
        // The live view may be stopped for it: asked, and No keeps it.
        QCOMPARE(fx.questions.size(), size_t(1));
        QVERIFY(fx.questions[0].text.startsWith(QStringLiteral("The live view is running.")));
        fx.questions.clear();
    } else {
        // Refused without a box and without a question; the status bar says why.
        QVERIFY(fx.questions.empty());
        QVERIFY2(
            fx.Frame()->statusBar()->currentMessage().contains(QStringLiteral("cannot be made")),
            qPrintable(fx.Frame()->statusBar()->currentMessage()));
    }
    // With no task running, the one question is the save-changes one, and Discard lets New go
    // ahead.
    ActivityFlags = 0;
    fx.answers.push_back(QMessageBox::Discard); // the unsaved "kept"
    QVERIFY(fx.app->OnFileNew());
    QCOMPARE(fx.questions.size(), size_t(1));
    QVERIFY(theConfig.System.Name != QStringLiteral("kept"));
    QCOMPARE(fx.Frame()->windowTitle(), QStringLiteral("CorvinaSetup - Untitled"));
    // The new probe's ports are listed; the port chosen before stays chosen,
    // as the PC's choice, even while it is absent.
    auto* port = fx.Frame()->GetActiveView()->Item<QComboBox>(IDC_PORT);
    // The combo lists only COM7, the port the new probe found, yet keeps COM1 as its current text.
    QCOMPARE(port->count(), 1);
    QCOMPARE(port->itemText(0), QStringLiteral("COM7"));
    QCOMPARE(port->currentText(), QStringLiteral("COM1"));
    // New reuses the existing nine views rather than adding a second set.
    QCOMPARE(fx.Frame()->Views().size(), size_t(9)); // no second set of forms
}

// A running live view does not block saving; the other three tasks do.
void TestShellFiles::saveDuringTaskLeavesFileUntouched_data() {
    QTest::addColumn<uint>("bit");
    QTest::addColumn<bool>("saved");
    QTest::addRow("retrieve") << uint(kActivityRetrieve) << false;
    QTest::addRow("send") << uint(kActivitySend) << false;
    QTest::addRow("reset") << uint(kActivityReset) << false;
    QTest::addRow("live view only") << uint(kActivityLive) << true;
}

// The existing file holds 14 bytes. A permitted save rewrites it with the whole configuration,
// well over 100 bytes. A refused one leaves it byte for byte, creates no fresh.txt, shows one
// message per save (two in all) and keeps the title Untitled.
void TestShellFiles::saveDuringTaskLeavesFileUntouched() {
    QFETCH(uint, bit);
    QFETCH(bool, saved);
    AppFixture fx;
    QVERIFY(fx.Start());
    const QString existing = fx.Path("station.txt");
    const QString fresh = fx.Path("fresh.txt");
    WriteAll(existing, "Name Station\r\n");
    ActivityFlags = bit;
    QCOMPARE(fx.app->DoSave(existing), saved);
    QCOMPARE(fx.app->DoSave(fresh), saved);
    if (saved) {
        QVERIFY(ReadAll(existing).size() > 100);
        QVERIFY(fx.messages.empty());
    } else {
        QCOMPARE(ReadAll(existing), QByteArray("Name Station\r\n"));
        QVERIFY(!QFile::exists(fresh));
        QCOMPARE(fx.messages.size(), size_t(2));
        QCOMPARE(fx.Frame()->windowTitle(), QStringLiteral("CorvinaSetup - Untitled"));
    }
}

// Saving stores the visible form first; opening reloads every form.
void TestShellFiles::saveThenOpenRestoresAndNamesTheWindow() {
    // DoSave also renames the window; New then resets the name, so the reopened "Site A" can only
    // have come from the file.
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    const QString path = fx.Path("site.txt");
    theConfig.System.Name = QStringLiteral("Site A");
    QVERIFY(fx.app->DoSave(path));
    QCOMPARE(f->windowTitle(), QStringLiteral("CorvinaSetup - site.txt"));
    QVERIFY(ReadAll(path).contains("Site A"));
    QVERIFY(fx.app->OnFileNew());
    QVERIFY(theConfig.System.Name != QStringLiteral("Site A"));
    QVERIFY(fx.app->OpenDocumentFile(path));
    QCOMPARE(theConfig.System.Name, QStringLiteral("Site A"));
    QCOMPARE(f->windowTitle(), QStringLiteral("CorvinaSetup - site.txt"));
}

// The save-changes question comes before the file is tried. After Discard, the failed open still
// keeps the old name, the unsaved mark " *" and the empty recent list, and shows one message
// naming the path.
void TestShellFiles::failedOpenChangesNothing() {
    AppFixture fx;
    QVERIFY(fx.Start());
    theConfig.System.Name = QStringLiteral("before");
    const QString missing = fx.Path("missing.txt");
    fx.answers.push_back(QMessageBox::Discard); // "Save changes to Untitled?"
    QVERIFY(!fx.app->OpenDocumentFile(missing));
    QCOMPARE(fx.questions.size(), size_t(1));
    QCOMPARE(theConfig.System.Name, QStringLiteral("before"));
    QCOMPARE(fx.Frame()->windowTitle(), QStringLiteral("CorvinaSetup - Untitled *"));
    QCOMPARE(fx.messages.size(), size_t(1));
    QVERIFY(fx.messages[0].text.contains(missing));
    QVERIFY(fx.app->RecentFiles().Entries().isEmpty());
}

void TestShellFiles::openReportsSkippedLines() {
    AppFixture fx;
    QVERIFY(fx.Start());
    const QString path = fx.Path("long.txt");
    // The second Name line carries 200 'x' characters; since the name stays "Short", that line was
    // skipped rather than applied, and the status bar says so.
    WriteAll(path, "Name Short\r\nName " + QByteArray(200, 'x') + "\r\n");
    QVERIFY(fx.app->OpenDocumentFile(path));
    QCOMPARE(theConfig.System.Name, QStringLiteral("Short"));
    QVERIFY2(fx.Frame()->statusBar()->currentMessage().contains(QStringLiteral("skipped")),
             qPrintable(fx.Frame()->statusBar()->currentMessage()));
}

void TestShellFiles::openReadsLfLineEndsAndSaysSo() {
    AppFixture fx;
    QVERIFY(fx.Start());
    const QString path = fx.Path("unix.txt");
    // Lines ending in LF alone are read like CRLF lines, and the status bar notes the LF-only
    // file.
    WriteAll(path, "Name Unix\nMeasInterval 30\n");
    QVERIFY(fx.app->OpenDocumentFile(path));
    QCOMPARE(theConfig.System.Name, QStringLiteral("Unix"));
    QCOMPARE(theConfig.System.MeasInterval, 30);
    QCOMPARE(fx.Frame()->windowTitle(), QStringLiteral("CorvinaSetup - unix.txt"));
    QVERIFY2(fx.Frame()->statusBar()->currentMessage().contains(QStringLiteral("LF only")),
             qPrintable(fx.Frame()->statusBar()->currentMessage()));
}

// A picture opened by mistake must not become the document: its name in the
// title would let the next Save overwrite it with a configuration.
void TestShellFiles::fileWithoutConfigurationIsRefused() {
    // Saving mine.txt first means a wrongly accepted picture would replace that name in the title
    // and become the next Save target.
    AppFixture fx;
    QVERIFY(fx.Start());
    QVERIFY(fx.app->DoSave(fx.Path("mine.txt")));
    const QString picture = fx.Path("photo.png");
    // The explicit length of 20 is needed because the literal holds NUL bytes, where a plain C
    // string would end.
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20);
    WriteAll(picture, bytes);
    QVERIFY(!fx.app->OpenDocumentFile(picture));
    QCOMPARE(fx.Frame()->windowTitle(), QStringLiteral("CorvinaSetup - mine.txt"));
    QCOMPARE(fx.messages.size(), size_t(1));
    QVERIFY2(fx.messages[0].text.contains(QStringLiteral("no configuration line")),
             qPrintable(fx.messages[0].text));
    // OnFileSave must still write to mine.txt, so the picture keeps its exact bytes.
    QVERIFY(fx.app->OnFileSave());
    QFile kept(picture);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
}

void TestShellFiles::recentFilesKeepFourNewestFirst() {
    QStringList expected;
    {
        AppFixture fx;
        QVERIFY(fx.Start());
        // Saving f1 to f5, then f3 again, gives f3, f5, f4, f2: the repeated f3 moves to the front
        // without a duplicate, and f1 falls off the four-entry list.
        for (int n = 1; n <= 5; ++n)
            QVERIFY(fx.app->DoSave(fx.Path(QStringLiteral("f%1.txt").arg(n))));
        QVERIFY(fx.app->DoSave(fx.Path("f3.txt"))); // moves to the front
        expected =
            QStringList{fx.Path("f3.txt"), fx.Path("f5.txt"), fx.Path("f4.txt"), fx.Path("f2.txt")};
        QCOMPARE(fx.app->RecentFiles().Entries(), expected);
        // The list is also kept in the native settings store, with File1 as the newest and no
        // File5 beyond the four entries.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("Local AppWizard-Generated Applications"),
                           QStringLiteral("CorvellaSetup"));
        QCOMPARE(settings.value("Recent File List/File1").toString(), expected[0]);
        QCOMPARE(settings.value("Recent File List/File4").toString(), expected[3]);
        QVERIFY(!settings.contains("Recent File List/File5"));
        // The File menu lists them; choosing one opens it.
        auto* entry = fx.Frame()->findChild<QAction*>(QStringLiteral("57617"));
        QVERIFY(entry);
        QVERIFY(entry->text().endsWith(expected[1]));
        entry->trigger();
        QCOMPARE(fx.Frame()->windowTitle(), QStringLiteral("CorvinaSetup - f5.txt"));
    }
}

// A start with a file name makes a new document first: every toolbar button
// works from the first moment and what the file does not name has its default.
void TestShellFiles::startWithFileNameHasEveryForm() {
    // Only Name is in the file; MeasInterval is compared with a freshly reset LoggerConfig to show
    // the load started from defaults.
    AppFixture fx;
    const QString path = fx.Path("start.txt");
    WriteAll(path, "Name Started\r\n");
    StartupOptions options;
    options.file = path;
    QVERIFY(fx.Start(options));
    QCOMPARE(fx.Frame()->windowTitle(), QStringLiteral("CorvinaSetup - start.txt"));
    QCOMPARE(theConfig.System.Name, QStringLiteral("Started"));
    LoggerConfig defaults;
    ResetToDefaults(defaults);
    QCOMPARE(theConfig.System.MeasInterval, defaults.System.MeasInterval);
    QCOMPARE(theConfig.PortPresence[3], 1);
    // Each form from 2 to 9 can be shown and reports its own number, so the start with a file
    // built every form.
    for (int n = 2; n <= 9; ++n) {
        fx.Frame()->SwitchView(n);
        QCOMPARE(FormNumberOfView(fx.Frame()->GetActiveView()), n);
    }
}

// The note about the file named on the command line arrives before the
// window is shown; it must not be drawn over "Ready".
void TestShellFiles::startFileNoteHidesTheIdleText() {
    // The LF-only note from the start file must be the visible text while the idle "messagePane"
    // label is hidden.
    AppFixture fx;
    const QString path = fx.Path("unix.txt");
    WriteAll(path, "Name Unix\n");
    StartupOptions options;
    options.file = path;
    QVERIFY(fx.Start(options));
    QVERIFY(fx.Frame()->isVisible());
    QVERIFY(fx.Frame()->statusBar()->currentMessage().contains(QStringLiteral("LF only")));
    auto* idle = fx.Frame()->statusBar()->findChild<QLabel*>(QStringLiteral("messagePane"));
    QVERIFY(idle);
    QVERIFY(!idle->isVisible());
}

void TestShellFiles::startWithUnreadableFileFails() {
    AppFixture fx;
    StartupOptions options;
    options.file = fx.Path("nothere.txt");
    // InitInstance is called directly so its false result can be seen; the missing file gives one
    // message.
    QVERIFY(!fx.app->InitInstance(options));
    QCOMPARE(fx.messages.size(), size_t(1));
}

void TestShellFiles::startWithPortSelectsIt() {
    AppFixture fx;
    StartupOptions options;
    options.port = QStringLiteral("COM42");
    QVERIFY(fx.Start(options));
    QCOMPARE(fx.Frame()->GetActiveView()->Item<QComboBox>(IDC_PORT)->currentText(),
             QStringLiteral("COM42"));
    // Leaving the first form stores the chosen port into the model's Link.PortName.
    fx.Frame()->SwitchView(2);
    QCOMPARE(theConfig.Link.PortName, QStringLiteral("COM42"));
}

// The program's own probe finds a port that the ports folder links to a
// pseudo-terminal, as the simulated logger offers itself.
void TestShellFiles::realProbeListsLinkedPseudoTerminal() {
    QTemporaryDir portsDir;
    // The master of a pseudo-terminal; grantpt and unlockpt make its slave openable, and ptsname
    // gives the slave's path.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const QString slave = QString::fromLocal8Bit(ptsname(master));
    // The link COM201 in the temporary folder points at the slave; CORVINASETUP_PORTS tells the
    // probe where to look.
    QVERIFY(QFile::link(slave, portsDir.filePath(QStringLiteral("COM201"))));
    qputenv("CORVINASETUP_PORTS", portsDir.path().toLocal8Bit());
    {
        AppFixture fx(true);
        QVERIFY(fx.Start());
        auto* port = fx.Frame()->GetActiveView()->Item<QComboBox>(IDC_PORT);
        QVERIFY(port->findText(QStringLiteral("COM201")) >= 0);
        QCOMPARE(theConfig.PortPresence[201], 1);
    }
    // Both come after the fixture's scope ends, so the probe has finished before the variable goes
    // and the master is closed.
    qunsetenv("CORVINASETUP_PORTS");
    ::close(master);
}

// The first argument "p" is the program name. "--port" takes the next argument and must name a COM
// port, so "ttyS0" is refused. A second file name or an unknown option also fails.
void TestShellFiles::startupArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("port");
    QTest::addRow("none") << QStringList{"p"} << true << ""
                          << "";
    QTest::addRow("file") << QStringList{"p", "a.txt"} << true << "a.txt"
                          << "";
    QTest::addRow("port and file")
        << QStringList{"p", "--port", "COM12", "a.txt"} << true << "a.txt"
        << "COM12";
    QTest::addRow("bad port") << QStringList{"p", "--port", "ttyS0"} << false << ""
                              << "";
    QTest::addRow("two files") << QStringList{"p", "a.txt", "b.txt"} << false << ""
                               << "";
    QTest::addRow("unknown option") << QStringList{"p", "--fast"} << false << ""
                                    << "";
}

void TestShellFiles::startupArguments() {
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(QString, file);
    QFETCH(QString, port);
    StartupOptions options;
    QString error;
    // The error text is set exactly when parsing fails; the options are compared only when it
    // succeeds.
    QCOMPARE(ParseStartupArguments(args, &options, &error), ok);
    QCOMPARE(error.isEmpty(), ok);
    if (ok) {
        QCOMPARE(options.file, file);
        QCOMPARE(options.port, port);
    }
}

QTEST_MAIN(TestShellFiles)
#include "tst_shellfiles.moc"
