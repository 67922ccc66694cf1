// The station history's repository as git itself reads it: files, commits,
// authors, the lists, the differences and the import of the backups folder.
#include "historytestsupport.h"

#include "historybackup.h"
#include "historydiff.h"
#include "historyimport.h"
#include "historyrecord.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvina;
using namespace corvina::test;

namespace {

// Fixture: the history root lies several folders down inside a fresh temporary folder, so the
// first Open or Record has to make every missing parent.
class StationHistoryTest : public testing::Test {
protected:
    void SetUp() override {
        GitHome().SetIdentity({}, {});
        ASSERT_TRUE(m_Dir.isValid());
    }
    QString Root() const { return m_Dir.filePath("share/CorvinaSetup/history"); }
    // Runs git in the history root; with code given, a failing git only reports its exit code
    // instead of failing the test.
    QByteArray Git(const QStringList& args, int* code = nullptr) const {
        return test::Git(Root(), args, code);
    }
    // Counts every commit reachable from HEAD.
    int CommitCount() const { return Git({"rev-list", "--count", "HEAD"}).trimmed().toInt(); }

    QTemporaryDir m_Dir;
};

TEST_F(StationHistoryTest, FirstRecordCreatesARepositoryThatGitReads) {
    CStationHistory history(Root());
    const QByteArray script = Script("Hut 4");
    const RecordResult r = history.Record(Version("12340612", script, Day(3)), kTess);
    ASSERT_EQ(r.status, RecordStatus::Committed) << qPrintable(r.error);

    // The history folder is made readable, writable and searchable by its owner only.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(Root()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The file at the head and in the working tree, CR LF kept.
    EXPECT_EQ(Git({"show", "HEAD:loggers/12340612/config.txt"}), script);
    QFile checkedOut(Root() + "/loggers/12340612/config.txt");
    ASSERT_TRUE(checkedOut.open(QIODevice::ReadOnly));
    EXPECT_EQ(checkedOut.readAll(), script);
    checkedOut.close();
    EXPECT_EQ(Git({"status", "--porcelain"}), "");
    // Git sees the text attribute unset for the config file, so it applies no line-end conversion
    // to it.
    EXPECT_EQ(Git({"check-attr", "text", "--", "loggers/12340612/config.txt"}),
              "loggers/12340612/config.txt: text: unset\n");
    // Even a git that converts line ends leaves them alone.
    Git({"config", "core.autocrlf", "true"});
    QFile::remove(Root() + "/loggers/12340612/config.txt");
    Git({"checkout", "--", "."});
    ASSERT_TRUE(checkedOut.open(QIODevice::ReadOnly));
    EXPECT_EQ(checkedOut.readAll(), script);

    // The commit id Record returns is the full id of HEAD.
    EXPECT_EQ(Git({"log", "-1", "--format=%H"}).trimmed(), r.commitId.toLatin1());
    // The author date keeps the record's own offset: Day(3) is 09:00 at UTC+2, and the email and
    // subject come from kTess and Version.
    EXPECT_EQ(Git({"log", "-1", "--format=%an <%ae>|%aI|%s"}),
              "Tess Tech <tess@example.org>|2024-05-03T09:00:00+02:00|Retrieve from COM7\n");
    // Record adds a Logger trailer with the serial number after the record's own three trailers.
    EXPECT_EQ(Git({"log", "-1", "--format=%(trailers:only,unfold)"}),
              "Task: retrieve\nPort: COM7\nResult: read\nLogger: 12340612\n\n");
}

TEST_F(StationHistoryTest, OnlyAChangedFileMakesACommit) {
    CStationHistory history(Root());
    ASSERT_EQ(history.Record(Version("12340612", Script("Hut 4"), Day(3)), kTess).status,
              RecordStatus::Committed);
    const int commits = CommitCount();
    // The same bytes for the same logger a day later are Unchanged and make no commit; a new date
    // alone is not a change.
    EXPECT_EQ(history.Record(Version("12340612", Script("Hut 4"), Day(4)), kTess).status,
              RecordStatus::Unchanged);
    EXPECT_EQ(CommitCount(), commits);
    // The same bytes for another logger are a change of that logger.
    EXPECT_EQ(history.Record(Version("12340613", Script("Hut 4"), Day(4)), kTess).status,
              RecordStatus::Committed);
    EXPECT_EQ(history.Record(Version("12340612", Script("Hut 5"), Day(5)), kTess).status,
              RecordStatus::Committed);
    EXPECT_EQ(CommitCount(), commits + 2);
    // HEAD~1 is the commit for 12340613, because the change to 12340612 came after it.
    EXPECT_EQ(Git({"show", "HEAD~1:loggers/12340613/config.txt"}), Script("Hut 4"));
    EXPECT_EQ(Git({"status", "--porcelain"}), "");
}

TEST_F(StationHistoryTest, TheAuthorIsTheGitIdentityElseTheAccount) {
    {
        CStationHistory history(Root());
        QString error;
        ASSERT_TRUE(history.Open(&error)) << qPrintable(error);
        // With no git identity anywhere, the default author comes from the account: a non-empty
        // name and an email ending in @ and the host name, with something before the @.
        const HistoryAuthor account = history.DefaultAuthor();
        char hostName[256] = {};
        // The buffer starts zeroed and gethostname may write at most 255 bytes, so the name stays
        // terminated even when it is cut short.
        gethostname(hostName, sizeof hostName - 1);
        const QString host = QString::fromLocal8Bit(hostName);
        EXPECT_FALSE(account.name.isEmpty());
        EXPECT_TRUE(account.email.endsWith("@" + host)) << qPrintable(account.email);
        EXPECT_FALSE(account.email.startsWith("@"));
    }
    // A global identity, found through the private home folder, is used when the repository has
    // none of its own.
    GitHome().SetIdentity("Gus Global", "gus@example.org");
    {
        CStationHistory history(Root());
        ASSERT_TRUE(history.Open(nullptr));
        EXPECT_EQ(history.DefaultAuthor().name, "Gus Global");
    }
    // The repository's own identity comes first.
    Git({"config", "user.name", "Rita Repo"});
    Git({"config", "user.email", "rita@example.org"});
    CStationHistory history(Root());
    ASSERT_TRUE(history.Open(nullptr));
    ASSERT_EQ(history.Record(Version("1", Script("A"), Day(1)), history.DefaultAuthor()).status,
              RecordStatus::Committed);
    EXPECT_EQ(Git({"log", "-1", "--format=%an <%ae>"}), "Rita Repo <rita@example.org>\n");
}

TEST_F(StationHistoryTest, ListsLoggersAndTheirVersionsNewestFirst) {
    CStationHistory history(Root());
    ASSERT_EQ(history.Record(Version("12340612", Script("Hut 4"), Day(1)), kTess).status,
              RecordStatus::Committed);
    // A send recorded two days after the first retrieve, with a subject, trailers and author of
    // its own.
    HistoryRecord send = Version("12340612", Script("Hut 5"), Day(3), "Send from COM7: verified");
    send.trailers = {{"Task", "send"}, {"Port", "COM7"}};
    ASSERT_EQ(history.Record(send, {"Sam Sender", "sam@example.org"}).status,
              RecordStatus::Committed);
    // The pier is recorded last even though its date lies between the other two.
    ASSERT_EQ(history.Record(Version("2/7", Script("Pier"), Day(2)), kTess).status,
              RecordStatus::Committed);

    QString error;
    const auto loggers = history.Loggers(&error);
    ASSERT_TRUE(loggers) << qPrintable(error);
    ASSERT_EQ(loggers->size(), 2u);
    EXPECT_EQ((*loggers)[0].serialNumber, "12340612");
    // Name, task, author and time of the listed logger come from its newest version, the send on
    // day 3.
    EXPECT_EQ((*loggers)[0].name, "Hut 5");
    EXPECT_EQ((*loggers)[0].task, "send");
    EXPECT_EQ((*loggers)[0].author, "Sam Sender");
    EXPECT_EQ((*loggers)[0].when, Day(3));
    // A serial number that is no plain folder name is spelt as the backups spell it.
    EXPECT_EQ((*loggers)[1].serialNumber, "2/7");
    EXPECT_EQ((*loggers)[1].name, "Pier");
    // The slash of 2/7 becomes %2F in the folder name, while Loggers gives the serial number back
    // with the slash.
    EXPECT_EQ(Git({"show", "HEAD:loggers/2%2F7/config.txt"}), Script("Pier"));

    const auto versions = history.Versions("12340612", &error);
    ASSERT_TRUE(versions) << qPrintable(error);
    ASSERT_EQ(versions->size(), 2u);
    EXPECT_EQ((*versions)[0].subject, "Send from COM7: verified");
    EXPECT_EQ((*versions)[1].subject, "Retrieve from COM7");
    EXPECT_EQ((*versions)[1].author, "Tess Tech");
    // Short commit ids are 8 characters long.
    EXPECT_EQ((*versions)[1].shortId.size(), 8);

    EXPECT_EQ(history.FileAt("12340612", (*versions)[1].shortId, &error), Script("Hut 4"));
    // An empty revision reads the file at HEAD.
    EXPECT_EQ(history.FileAt("12340612", {}, &error), Script("Hut 5"));
    // HEAD is the pier commit, made last, so HEAD~1 is the send commit and yields Hut 5.
    EXPECT_EQ(history.FileAt("12340612", "HEAD~1", &error), Script("Hut 5"));
    // An unknown revision gives no file and an error that names it.
    EXPECT_FALSE(history.FileAt("12340612", "nosuchrev", &error));
    EXPECT_TRUE(error.contains("nosuchrev")) << qPrintable(error);
    // Before the pier was recorded, it had no file.
    EXPECT_FALSE(history.FileAt("2/7", (*versions)[1].shortId, &error));
    // A logger that was never recorded gives an empty list rather than a failure.
    EXPECT_TRUE(history.Versions("99999999", &error)->empty());

    // A commit made with git itself counts as well; a history rewritten
    // by hand is listed as it now is.
    Git({"-c", "user.name=Hand", "-c", "user.email=h@example.org", "commit", "-q", "--allow-empty",
         "-m", "By hand\n\nTask: note\nLogger: 12340612"});
    EXPECT_EQ(history.Versions("12340612", &error)->size(), 3u);
    EXPECT_EQ(history.Loggers(&error)->at(0).author, "Hand");
    // Dropping the hand commit and the pier commit leaves one logger with two versions; the lists
    // follow the repository as it now is.
    Git({"reset", "-q", "--hard", "HEAD~2"});
    EXPECT_EQ(history.Loggers(&error)->size(), 1u);
    EXPECT_EQ(history.Versions("12340612", &error)->size(), 2u);
}

TEST_F(StationHistoryTest, ARepositoryThatCannotBeMadeIsAMessage) {
    // A plain file named share sits where the first folder of Root() has to go, so the repository
    // cannot be made.
    QFile blocker(m_Dir.filePath("share"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CStationHistory history(Root());
    QString error;
    EXPECT_FALSE(history.Open(&error));
    EXPECT_TRUE(error.contains(Root())) << qPrintable(error);
    // Record on a history that could not be opened reports Failed with a non-empty error.
    const RecordResult r = history.Record(Version("1", Script("A"), Day(1)), kTess);
    EXPECT_EQ(r.status, RecordStatus::Failed);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST_F(StationHistoryTest, DifferencesMaskThePinAndPasswords) {
    const auto differences =
        HistoryDifferences(Script("Hut 4", "1234"), Script("Hut 5", "9876") + "Password pw\r\n");
    std::vector<QString> lines;
    for (const FieldDifference& d : differences)
        lines.push_back(DifferenceLine(d));
    const QString dots(4, QChar(0x2022));
    EXPECT_EQ(lines,
              (std::vector<QString>{"System Name: \"Hut 4\" -> \"Hut 5\"",
                                    "Modem ModemPIN: \"" + dots + "\" -> \"" + dots + "\"",
                                    "Modem Password: \"" + dots + "\" -> \"" + dots + "\""}));
    // Identical scripts give no differences at all.
    EXPECT_TRUE(HistoryDifferences(Script("A"), Script("A")).empty());
}

TEST_F(StationHistoryTest, RecordsForJobsSayWhatHappened) {
    LoggerConfig cfg;
    cfg.System.SN = "12340612";
    cfg.System.Version = "Version 2.41";
    cfg.System.DateYear = "2024";
    cfg.System.DateMonth = "03";
    cfg.System.DateDay = "05";
    cfg.System.TimeHour = "09";
    cfg.System.TimeMinute = "05";
    cfg.System.TimeSecond = "07";
    struct Case {
        JobFacts facts;
        QString subject;
        QString result;
    };
    // Third argument 0 is a job that succeeded; 1 further down is a failed job that records
    // nothing.
    JobFacts verified = FactsOfJob(HistoryJob::Send, "COM7", 0, cfg);
    verified.verified = true;
    JobFacts differs = verified;
    // differs starts as a copy of verified, and four differences decide the subject, not the
    // verified flag.
    differs.differences = 4;
    const Case cases[] = {
        {FactsOfJob(HistoryJob::Retrieve, "rfc2217://10.0.0.5:4001", 0, cfg),
         "Retrieve from rfc2217://10.0.0.5:4001", "read"},
        {FactsOfJob(HistoryJob::BackupBeforeReset, "COM7", 0, cfg), "Backup before reset from COM7",
         "read"},
        {FactsOfJob(HistoryJob::Send, "COM7", 0, cfg), "Send from COM7: not verified",
         "not verified"},
        {verified, "Send from COM7: verified", "verified"},
        {differs, "Send from COM7: 4 fields differ", "4 fields differ"},
    };
    for (const Case& c : cases) {
        const auto record = HistoryRecordForJob(c.facts);
        ASSERT_TRUE(record) << qPrintable(c.subject);
        EXPECT_EQ(record->subject, c.subject);
        EXPECT_EQ(record->serialNumber, "12340612");
        std::map<QString, QString> trailers(record->trailers.begin(), record->trailers.end());
        EXPECT_EQ(trailers["Result"], c.result);
        EXPECT_TRUE(trailers["Program"].startsWith("CorvinaSetup ")) << qPrintable(c.subject);
        // Send records carry no Firmware trailer; the read jobs give the firmware without its
        // Version prefix and the logger clock built from the date and time fields.
        if (c.facts.job == HistoryJob::Send) {
            EXPECT_FALSE(trailers.count("Firmware"));
        } else {
            EXPECT_EQ(trailers["Firmware"], "2.41");
            EXPECT_EQ(trailers["Logger-Clock"], "2024-03-05 09:05:07");
        }
    }
    // A failed job and a logger without a serial number record nothing.
    QString why;
    EXPECT_FALSE(HistoryRecordForJob(FactsOfJob(HistoryJob::Retrieve, "COM7", 1, cfg), &why));
    LoggerConfig anonymous;
    EXPECT_FALSE(HistoryRecordForJob(FactsOfJob(HistoryJob::Send, "COM7", 0, anonymous), &why));
    EXPECT_TRUE(why.contains("serial number")) << qPrintable(why);
    // The serial number a read of the same job learned wins over the file's.
    EXPECT_EQ(
        HistoryRecordForJob(FactsOfJob(HistoryJob::Send, "COM7", 0, anonymous, "77"))->serialNumber,
        "77");
}

// The backup before a send kept in the history in place of a file: a new
// version or the head that holds it already keeps it; a repository that
// cannot take it says so and where; a logger with no serial number is left
// to the file.
TEST_F(StationHistoryTest, TheBackupBeforeASendIsKeptOrRefusedBeforeTheSend) {
    LoggerConfig cfg;
    cfg.System.SN = "12340612";
    cfg.System.Name = "Hut 4";
    using Status = BackupKept::Status;

    // The first backup makes a commit, and where names the history with the 7-character short id
    // of the new head.
    BackupKept kept = KeepBackupInHistory(Root(), JobKind::Send, "COM7", cfg, false);
    ASSERT_EQ(kept.status, Status::Kept) << qPrintable(kept.error);
    const QString head = QString::fromLatin1(Git({"rev-parse", "--short=7", "HEAD"}).trimmed());
    EXPECT_EQ(kept.where, "the station history (version " + head + ")");
    EXPECT_EQ(Git({"log", "-1", "--format=%s"}), "Backup before send from COM7\n");
    EXPECT_TRUE(Git({"show", "HEAD:loggers/12340612/config.txt"}).contains("\r\nName Hut 4\r\n"));
    const int commits = CommitCount();

    // The reset backup matches HEAD, so it is kept by pointing at the logger's last version and
    // makes no commit.
    kept = KeepBackupInHistory(Root(), JobKind::Reset, "COM7", cfg, false);
    EXPECT_EQ(kept.status, Status::Kept);
    EXPECT_TRUE(kept.where.contains("last version of logger 12340612")) << qPrintable(kept.where);
    EXPECT_EQ(CommitCount(), commits);

    // A configuration without a serial number is Declined and makes no commit.
    EXPECT_EQ(KeepBackupInHistory(Root(), JobKind::Send, "COM7", LoggerConfig{}, false).status,
              Status::Declined);
    EXPECT_EQ(CommitCount(), commits);

    // A repository that opens but cannot store the version.
    cfg.System.Name = "Hut 5";
    const QString objects = Root() + "/.git/objects";
    // A plain file in place of .git/objects lets the repository open but makes storing a new
    // version fail.
    ASSERT_TRUE(QDir(objects).removeRecursively());
    QFile blocker(objects);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    kept = KeepBackupInHistory(Root(), JobKind::Send, "COM7", cfg, false);
    EXPECT_EQ(kept.status, Status::Failed);
    // The error starts with a fixed sentence and the native path, and its length shows that a
    // reason follows the colon.
    EXPECT_TRUE(kept.error.startsWith("The logger's configuration could not be backed up in the "
                                      "station history at " +
                                      QDir::toNativeSeparators(Root()) + ": "))
        << qPrintable(kept.error);
    EXPECT_GT(kept.error.size(), 100) << "no reason given: " << qPrintable(kept.error);

    // A folder where no repository can be made.
    const QString nowhere = m_Dir.filePath("blocked/history");
    // A plain file named blocked makes the history path impossible to create; the error names that
    // path.
    QFile file(m_Dir.filePath("blocked"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    kept = KeepBackupInHistory(nowhere, JobKind::Send, "COM7", cfg, false);
    EXPECT_EQ(kept.status, Status::Failed);
    EXPECT_TRUE(kept.error.contains(nowhere)) << qPrintable(kept.error);
}

TEST_F(StationHistoryTest, ImportTakesBackupsOldestFirstAtTheirOwnTimes) {
    const QString backups = m_Dir.filePath("backups");
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(backups + "/" + name).absolutePath());
        QFile f(backups + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The backups are written out of order; the file names give their times, and import has to
    // take them oldest first.
    put("12340612/20240102-080000-before-send.txt", Script("Hut 2"));
    put("12340612/20240101-070000-before-reset.txt", Script("Hut 1"));
    // The later send backup repeats Hut 2, so it makes no commit and is counted as unchanged.
    put("12340612/20240103-070000-before-send.txt", Script("Hut 2")); // same as before it
    put("55/20231231-235959-before-send.txt", Script("Pier"));
    // notes.txt is no timestamped backup: it is neither committed nor counted, and gives no error.
    put("55/notes.txt", "not a backup");

    CStationHistory history(Root());
    ASSERT_TRUE(history.Open(nullptr));
    const ImportResult result = ImportBackups(history, backups, kTess);
    // Three commits: the 55 backup, the reset and the first send; the repeated send is the one
    // unchanged.
    EXPECT_EQ(result.committed, 3);
    EXPECT_EQ(result.unchanged, 1);
    EXPECT_TRUE(result.errors.isEmpty()) << qPrintable(result.errors.join('\n'));
    // The file times are read as local time and become the commit author times, shown here as
    // seconds since the epoch.
    const QDateTime local(QDate(2024, 1, 2), QTime(8, 0));
    // Restricted to the loggers path and reversed, the log lists the imported commits oldest
    // first, each with its Task trailer.
    EXPECT_EQ(
        Git({"log", "--reverse", "--skip=0", "--format=%at %(trailers:key=Task,valueonly)", "--",
             "loggers"}),
        QByteArray::number(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)).toSecsSinceEpoch()) +
            " backup before send\n\n" +
            QByteArray::number(QDateTime(QDate(2024, 1, 1), QTime(7, 0)).toSecsSinceEpoch()) +
            " backup before reset\n\n" + QByteArray::number(local.toSecsSinceEpoch()) +
            " backup before send\n\n");
    // The head ends with Hut 2, the content of the newest backup of 12340612.
    EXPECT_EQ(Git({"show", "HEAD:loggers/12340612/config.txt"}), Script("Hut 2"));
    // Nothing of the backups folder is gone.
    EXPECT_EQ(QDir(backups + "/12340612").entryList(QDir::Files).size(), 3);
    EXPECT_EQ(QDir(backups + "/55").entryList(QDir::Files).size(), 2);
}

} // namespace

// The private git home is in place before any test touches libgit2.
static const int kHomeReady = (GitHome(), 0);
