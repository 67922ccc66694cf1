// corvinasetup-cli's station history against the simulated logger: what the
// logger commands record, the history command and restore, read back with
// the git command line.
#include "clirunner.h"
#include "simanswers.h"
#include "tasktestsupport.h"

#include "configscript.h"
#include "stationhistory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace corvina;
using namespace corvina::test;

namespace {

// The git identity of the tests: a home folder for the whole process, since
// libgit2 reads where the global configuration lies once, when it starts.
struct GitHome {
    // Writes a user identity into a .gitconfig in the temporary folder and sets the variables in
    // this process's environment. Both in-process commands and git child processes then pick it
    // up. The .config folder is created for XDG_CONFIG_HOME.
    GitHome() {
        QDir().mkpath(dir.filePath(".config"));
        QFile config(dir.filePath(".gitconfig"));
        if (config.open(QIODevice::WriteOnly))
            config.write("[user]\n\tname = Tess Tech\n\temail = tess@example.org\n");
        for (const auto& [name, value] : Variables())
            qputenv(name.constData(), *value);
    }
    // Every entry has a value; the callers dereference it without checking.
    QList<std::pair<QByteArray, std::optional<QByteArray>>> Variables() const {
        return {{"HOME", QFile::encodeName(dir.path())},
                {"XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(".config"))},
                {"GIT_CONFIG_GLOBAL", QFile::encodeName(dir.filePath(".gitconfig"))},
                {"GIT_CONFIG_NOSYSTEM", "1"}};
    }
    QTemporaryDir dir;
};

// Built once, on the first call, and kept until the process exits. SetUp calls it before the base
// class's SetUp, so the identity is in place before any command in any test.
const GitHome& TheGitHome() {
    static const GitHome home;
    return home;
}

// In memory, the commands running in this process on the simulator's virtual
// clock, which a send's date and time lines and the clock command read too.
class CliHistoryTest : public SimulatedLogger {
protected:
    CliHistoryTest() : SimulatedLogger(SimLine::InMemory) {}

    // The simulated logger is named "Hut 4". The tests look for that name in retrieved files and
    // in history listings.
    void SetUp() override {
        TheGitHome();
        SimulatedLogger::SetUp();
        ASSERT_TRUE(m_Dir.isValid());
        LoggerConfig cfg = SimFactoryConfig();
        cfg.System.Name = QStringLiteral("Hut 4");
        m_Sim.SetConfig(cfg);
    }

    // XDG_DATA_HOME points into this test's own temporary folder, so each test gets a fresh
    // default history at Repo().
    QList<std::pair<QByteArray, std::optional<QByteArray>>> Variables() const {
        auto variables = TheGitHome().Variables();
        variables.append({"XDG_DATA_HOME", QFile::encodeName(Path("data"))});
        return variables;
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : Variables())
            env.insert(QString::fromLocal8Bit(name), QString::fromLocal8Bit(*value));
        return env;
    }

    // An argument starting with '@' becomes a path in the test's folder; for example "@out.txt"
    // becomes <dir>/out.txt. Each run uses the test folder as its working directory, together with
    // Variables().
    CliRun Cli(QStringList args) const {
        for (QString& a : args)
            if (a.startsWith(QLatin1Char('@')))
                a = Path(a.mid(1));
        CliCall call;
        call.workingDirectory = m_Dir.path();
        call.environment = Variables();
        return RunCliInProcess(args, call);
    }
    // Runs git against the default history with the same identity and data folder. A nonzero exit
    // fails the test and shows git's standard error.
    QByteArray Git(const QStringList& args) const {
        QProcess git;
        git.setProcessEnvironment(Environment());
        git.start("git", QStringList{"-C", Repo()} + args);
        EXPECT_TRUE(git.waitForFinished(60000));
        EXPECT_EQ(git.exitCode(), 0) << git.readAllStandardError().constData();
        return git.readAllStandardOutput();
    }
    QString Repo() const { return Path("data/CorvinaSetup/history"); }
    QString Path(const QString& name) const { return m_Dir.filePath(name); }
    void Write(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(Path(name)).absolutePath());
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Returns an empty array when the file cannot be opened.
    QByteArray Read(const QString& name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    const QString m_Port = QStringLiteral("COM%1").arg(kSimPort);
    QTemporaryDir m_Dir;
};

TEST_F(CliHistoryTest, RetrieveAndSendAreRecordedAsGitReadsThem) {
    // --no-history leaves even a first use alone.
    CliRun run = Cli({"retrieve", "@first.txt", "--port", m_Port, "--no-history"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // With --no-history, even the history folder is never created.
    EXPECT_FALSE(QDir(Repo()).exists());

    // The program's backups become the history's first versions.
    Write("data/CorvinaSetup/backups/12340612/20240101-101010-before-send.txt", "Name Old Hut\r\n");
    // This first recorded retrieve finds the backup written above and imports it ahead of its own
    // version.
    run = Cli({"retrieve", "@out.txt", "--port", m_Port});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();

    QByteArray changed = Read("out.txt");
    // Changing the name gives the send something new, so it produces a commit of its own.
    changed.replace("\r\nName Hut 4\r\n", "\r\nName Hut 5\r\n");
    Write("in.txt", changed);
    run = Cli({"send", "@in.txt", "--port", m_Port, "--verify"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();

    // Unchanged, and left alone: no commit.
    run = Cli({"retrieve", "@again.txt", "--port", m_Port});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // This send changes the logger's name, but --no-history keeps it out of the log. The history
    // therefore still ends with the verified send, and its file equals again.txt.
    Write("in.txt", "Name Hut 6\r\n");
    run = Cli({"send", "@in.txt", "--port", m_Port, "--verify", "--no-history"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();

    // Newest first: the send, then the retrieve, then the imported backup. The unchanged retrieve
    // added nothing.
    EXPECT_EQ(Git({"log", "--format=%s", "--", "loggers/12340612/config.txt"}),
              "Send from COM7: verified\n"
              "Retrieve from COM7\n"
              "Backup before send, imported from 12340612/20240101-101010-before-send.txt\n");
    EXPECT_EQ(Git({"log", "-2", "--format=%an <%ae>"}),
              "Tess Tech <tess@example.org>\nTess Tech <tess@example.org>\n");
    EXPECT_EQ(Git({"show", "HEAD:loggers/12340612/config.txt"}), Read("again.txt"));
    EXPECT_EQ(Git({"log", "-1", "--format=%(trailers:only,unfold)"}),
              "Task: send\nPort: COM7\nResult: verified\nProgram: CorvinaSetup " CORVINA_VERSION
              "\n"
              "Clock-Set: no\nLogger: 12340612\n\n");
    // The oldest commit's date comes from the backup's file name, 20240101-101010. left(16) keeps
    // those 15 characters plus the newline.
    EXPECT_EQ(
        Git({"log", "--reverse", "--format=%ad", "--date=format:%Y%m%d-%H%M%S", "--", "loggers"})
            .left(16),
        "20240101-101010\n");
    // Recording leaves the work tree of the history clean.
    EXPECT_EQ(Git({"status", "--porcelain"}), "");
    // The backups folder is read, never emptied.
    EXPECT_TRUE(
        QFile::exists(Path("data/CorvinaSetup/backups/12340612/20240101-101010-before-send.txt")));
}

// Every setting of the logger's clock leaves a commit, even one that sent
// nothing new: the drift must never be worked out across it.
TEST_F(CliHistoryTest, EverySettingOfTheClockIsRecorded) {
    CliRun run = Cli({"retrieve", "@out.txt", "--port", m_Port});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Counts every commit reachable from HEAD, so any new commit, including one that changes no
    // file, raises the number.
    const auto commits = [&] { return Git({"rev-list", "--count", "HEAD"}).trimmed().toInt(); };
    const int first = commits();

    run = Cli({"clock", "--port", m_Port, "--set"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    EXPECT_EQ(commits(), first + 1);
    // Setting the clock changes no file, so the commit's diff is empty.
    EXPECT_EQ(Git({"diff", "--name-only", "HEAD~1", "HEAD"}), "");
    // Each trailer value ends with a newline, and git log adds one more at the end of the entry.
    EXPECT_EQ(Git({"log", "-1",
                   "--format=%(trailers:key=Task,valueonly)%(trailers:key=Logger,"
                   "valueonly)"}),
              "set clock\n12340612\n\n");
    const QByteArray set = Git({"log", "-1", "--format=%(trailers:key=Clock-Set,valueonly)"});
    // Only the shape of the Clock-Set value is checked, not its figures.
    EXPECT_TRUE(set.contains(" s \xc2\xb1") && set.contains(" at ")) << set.constData();
    // Listed as a version, whose file is the one before.
    run = Cli({"history", "12340612"});
    EXPECT_TRUE(run.out.contains("Set clock on COM7: ")) << run.out.constData();
    // Showing HEAD prints the file as it stood at the retrieve, since the clock commit left it as
    // it was.
    run = Cli({"history", "12340612", "--show", "HEAD"});
    EXPECT_EQ(run.out, Read("out.txt"));

    // A send learns the logger's serial number from its backup or verify
    // read; the offset after a setting from its verify read.
    const struct {
        const char* name;
        QStringList args;
        int newCommits;
        const char* clockSet; // the new commit's trailer, after the offset's sign
    } cases[] = {
        {"same file, clock left alone", {"send", "@out.txt", "--port", m_Port, "--verify"}, 0, ""},
        {"same file, clock set",
         {"send", "@out.txt", "--port", m_Port, "--set-time", "--backup", "@backups"},
         1,
         "yes"},
        {"same file, clock set and read back",
         {"send", "@out.txt", "--port", m_Port, "--set-time", "--verify"},
         1,
         "0."},
        {"--no-history", {"clock", "--port", m_Port, "--set", "--no-history"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case counts commits before and after running, so the cases do not depend on one
        // another.
        const int before = commits();
        run = Cli(c.args);
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_FALSE(run.err.contains("history:")) << run.err.constData();
        EXPECT_EQ(commits(), before + c.newCommits);
        if (c.newCommits == 0)
            continue;
        EXPECT_EQ(Git({"diff", "--name-only", "HEAD~1", "HEAD"}), "");
        QByteArray trailer = Git({"log", "-1", "--format=%(trailers:key=Clock-Set,valueonly)"});
        // The offset may carry either sign; it is removed so the prefix check works for both.
        if (trailer.startsWith('+') || trailer.startsWith('-'))
            trailer.remove(0, 1);
        EXPECT_TRUE(trailer.startsWith(c.clockSet)) << trailer.constData();
    }
}

// Versions recorded through the library; the commands read them back and
// restore sends one, after its own backup read.
TEST_F(CliHistoryTest, HistoryCommandsListShowCompareAndRestore) {
    // Records three versions directly through the library into a separate repository: Hut 1, then
    // Hut 2, then the same script under serial number "999". The last one gives the tests a second
    // logger whose content matches the first's.
    const QString repo = Path("team");
    QString oldId;
    {
        CStationHistory history(repo);
        LoggerConfig cfg = SimFactoryConfig();
        cfg.System.Name = "Hut 1";
        cfg.Modem.ModemPIN = "1234";
        const HistoryAuthor tess{"Tess Tech", "tess@example.org"};
        const QDateTime may1(QDate(2024, 5, 1), QTime(9, 0));
        HistoryRecord r{"12340612",
                        EncodeConfigScript(cfg).bytes,
                        may1,
                        "Retrieve from COM3",
                        {{"Task", "retrieve"}}};
        oldId = history.Record(r, tess).commitId;
        cfg.System.Name = "Hut 2";
        cfg.Modem.ModemPIN = "9999";
        r.script = EncodeConfigScript(cfg).bytes;
        r.when = may1.addDays(1);
        r.subject = "Send from COM3: verified";
        r.trailers = {{"Task", "send"}};
        ASSERT_EQ(history.Record(r, tess).status, RecordStatus::Committed);
        r.serialNumber = "999";
        ASSERT_EQ(history.Record(r, tess).status, RecordStatus::Committed);
    }
    CliRun run = Cli({"history", "--history", repo});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // One line per logger, showing its latest name, date and task.
    EXPECT_EQ(run.out, "12340612\tHut 2\t2024-05-02 09:00\tsend\n"
                       "999\tHut 2\t2024-05-02 09:00\tsend\n");
    run = Cli({"history", "12340612", "--history", repo});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Two versions, plus the empty string split out after the final newline, make three.
    const QList<QByteArray> lines = run.out.split('\n');
    ASSERT_EQ(lines.size(), 3) << run.out.constData();
    EXPECT_TRUE(lines[0].endsWith("\t2024-05-02 09:00\tTess Tech\tSend from COM3: verified"));
    EXPECT_EQ(lines[1],
              oldId.left(8).toLatin1() + "\t2024-05-01 09:00\tTess Tech\tRetrieve from COM3");

    run = Cli({"history", "12340612", "--show", oldId.left(8), "--history", repo});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.out.contains("\r\nName Hut 1\r\n"));
    run = Cli({"history", "12340612", "--diff", oldId.left(8), "--history", repo});
    // --diff exits with 1 when the versions differ and 0 when they are the same, as the next call
    // checks. The PIN appears as the same four masking characters on both sides, so neither value
    // is printed.
    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    const QByteArray dots = QString(4, QChar(0x2022)).toUtf8();
    EXPECT_EQ(run.out, "System Name: \"Hut 1\" -> \"Hut 2\"\nModem ModemPIN: \"" + dots +
                           "\" -> \"" + dots + "\"\n");
    run = Cli({"history", "12340612", "--diff", "HEAD", "HEAD", "--history", repo});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    run = Cli({"history", "12340612", "--show", "nosuch", "--history", repo});
    // 66 means an unknown version; 64 means --show was given without a serial number.
    EXPECT_EQ(run.exitCode, 66);
    EXPECT_TRUE(run.err.contains("nosuch")) << run.err.constData();
    EXPECT_EQ(Cli({"history", "--show", "HEAD", "--history", repo}).exitCode, 64);
    // Listing, showing and comparing never talk to the logger, so nothing reached the wire.
    EXPECT_TRUE(Wire().isEmpty());

    // A version of another logger is not sent to this one.
    run = Cli({"restore", "999", "HEAD", "--port", m_Port, "--history", repo});
    // Exit code 2 with no SaveConfig: the version belongs to logger 999, which is not the logger
    // on the port.
    EXPECT_EQ(run.exitCode, 2) << run.err.constData();
    EXPECT_TRUE(run.err.contains("nothing was sent")) << run.err.constData();
    EXPECT_FALSE(Wire().contains("SaveConfig\r"));
    // Cleared so the checks below see only the restore's traffic.
    m_Sim.ClearReceivedCommands();

    run = Cli({"restore", "12340612", oldId.left(8), "--port", m_Port, "--history", repo});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(m_Sim.Config().System.Name, "Hut 1");
    EXPECT_EQ(m_Sim.Config().Modem.ModemPIN, "1234");
    // The wire: the backup read, then the send.
    const QList<QByteArray> wire = Wire();
    const qsizetype query = wire.indexOf("System?\r");
    const qsizetype save = wire.indexOf("SaveConfig\r");
    ASSERT_GE(query, 0);
    ASSERT_GT(save, query);
    // Exactly one System? query, the backup read. Without --verify there is no read afterwards,
    // which matches the "not verified" subject.
    EXPECT_EQ(wire.lastIndexOf("System?\r"), query);
    QProcess git;
    git.start("git", {"-C", repo, "log", "-3", "--format=%s", "--", "loggers/12340612"});
    ASSERT_TRUE(git.waitForFinished(60000));
    EXPECT_EQ(git.readAllStandardOutput(), "Restore from COM7: not verified\n"
                                           "Backup before send from COM7\n"
                                           "Send from COM3: verified\n");
}

// restore without --backup has the history as the only copy of what the
// logger holds: when the history cannot take it, nothing is sent; with
// --backup DIR the file keeps it and the restore goes on.
TEST_F(CliHistoryTest, ARestoreWhoseBackupTheHistoryCannotKeepSendsNothing) {
    const QString repo = Path("team");
    QString id;
    {
        CStationHistory history(repo);
        LoggerConfig cfg = SimFactoryConfig();
        cfg.System.Name = "Hut 1";
        const HistoryRecord r{"12340612",
                              EncodeConfigScript(cfg).bytes,
                              QDateTime(QDate(2024, 5, 1), QTime(9, 0)),
                              "Retrieve from COM3",
                              {{"Task", "retrieve"}}};
        id = history.Record(r, {"Tess Tech", "tess@example.org"}).commitId;
        ASSERT_FALSE(id.isEmpty());
    }
    // Another writer holds the branch: versions can be read, none written.
    QProcess git;
    git.start("git", {"-C", repo, "symbolic-ref", "HEAD"});
    ASSERT_TRUE(git.waitForFinished(60000));
    // symbolic-ref prints the branch's full reference name. A file of that name with .lock
    // appended under .git makes git refuse to update the branch.
    QFile lock(repo + "/.git/" + QString::fromLatin1(git.readAllStandardOutput().trimmed()) +
               ".lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();

    CliRun run = Cli({"restore", "12340612", id.left(8), "--port", m_Port, "--history", repo});
    // Exit code 73 and no SaveConfig: the backup read happened, but the history could not record
    // it, so the logger keeps its name.
    EXPECT_EQ(run.exitCode, 73) << run.err.constData();
    EXPECT_TRUE(run.err.contains("could not be backed up in the station history at " +
                                 QDir::toNativeSeparators(repo).toUtf8()))
        << run.err.constData();
    EXPECT_TRUE(run.err.contains("--backup DIR")) << run.err.constData();
    EXPECT_TRUE(Wire().contains("System?\r"));
    EXPECT_FALSE(Wire().contains("SaveConfig\r"));
    EXPECT_EQ(m_Sim.Config().System.Name, "Hut 4");

    // With --backup, the backup goes to a file instead. The restore goes ahead, and the history
    // failure is only reported.
    run = Cli({"restore", "12340612", id.left(8), "--port", m_Port, "--history", repo, "--backup",
               "@files"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(m_Sim.Config().System.Name, "Hut 1");
    const QStringList files = QDir(Path("files/12340612")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The backup holds what the logger had before the restore, not the version that was restored.
    EXPECT_TRUE(Read("files/12340612/" + files[0]).contains("\r\nName Hut 4\r\n"));
    // What could not be recorded is said, and the restore still went through.
    EXPECT_TRUE(run.err.contains("history: ")) << run.err.constData();
}

// history sync between this PC's history (a retrieve through the tool) and a
// colleague's, through a bare repository in the test's folder; then what
// each sync that cannot be done says, with every local commit kept.
TEST_F(CliHistoryTest, HistorySyncSharesThroughTheTeamsRemote) {
    const QString bare = Path("team.git");
    const QString colleague = Path("ron");
    // Like Git(), but for any folder, and with the output trimmed.
    const auto git = [&](const QString& folder, const QStringList& args) {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start("git", QStringList{"-C", folder} + args);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        return process.readAllStandardOutput().trimmed();
    };
    git(m_Dir.path(), {"init", "-q", "--bare", bare});

    // Nothing recorded yet: nothing to sync.
    CliRun run = Cli({"history", "sync"});
    // Before anything has been recorded there is no history to sync.
    EXPECT_EQ(run.exitCode, 66) << run.err.constData();

    run = Cli({"retrieve", "@out.txt", "--port", m_Port});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    {
        // The colleague's history holds only logger 55, so the two histories have no commit in
        // common yet.
        CStationHistory history(colleague);
        LoggerConfig cfg = SimFactoryConfig();
        cfg.System.SN = "55";
        cfg.System.Name = "Pier";
        const HistoryRecord r{"55",
                              EncodeConfigScript(cfg).bytes,
                              QDateTime(QDate(2024, 5, 1), QTime(9, 0)),
                              "Retrieve from COM3",
                              {{"Task", "retrieve"}}};
        ASSERT_EQ(history.Record(r, {"Ron Roamer", "ron@example.org"}).status,
                  RecordStatus::Committed);
    }
    git(Repo(), {"remote", "add", "origin", bare});
    git(colleague, {"remote", "add", "origin", bare});

    // The colleague syncs first and pushes to the bare repository. This PC's sync then merges that
    // in and pushes. The colleague's second sync brings it in step, after which all three HEADs
    // match.
    run = Cli({"history", "sync", "--history", colleague});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    run = Cli({"history", "sync"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.contains("in step with 'origin'")) << run.err.constData();
    run = Cli({"history", "sync", "origin", "--history", colleague});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QByteArray head = git(Repo(), {"rev-parse", "HEAD"});
    EXPECT_EQ(git(colleague, {"rev-parse", "HEAD"}), head);
    EXPECT_EQ(git(bare, {"rev-parse", "HEAD"}), head);
    run = Cli({"history", "--history", colleague});
    EXPECT_TRUE(run.out.startsWith("12340612\tHut 4\t")) << run.out.constData();
    EXPECT_TRUE(run.out.contains("\n55\tPier\t")) << run.out.constData();

    // "gone" points to a path with no repository; "plain" is an http URL.
    git(Repo(), {"remote", "add", "gone", Path("gone.git")});
    git(Repo(), {"remote", "add", "plain", "http://example.org/team.git"});
    const struct {
        QStringList args;
        int exitCode;
        const char* said;
    } refused[] = {
        {{"sync", "nosuch"}, 1, "has no remote 'nosuch'"},
        {{"sync", "gone"}, 1, "cannot be reached"},
        {{"sync", "plain"}, 1, "http://"},
        {{"sync", "origin", "gone"}, 64, "at most the name of a remote"},
    };
    // Each refused sync leaves this PC's HEAD where it was.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        run = Cli(QStringList{"history"} + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.said)) << run.err.constData();
        EXPECT_EQ(git(Repo(), {"rev-parse", "HEAD"}), head);
    }
}

} // namespace
