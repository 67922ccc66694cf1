// One logger job against the simulated logger: the backup before a send or
// reset, the verify after a send, the compare, and what the outcome record
// says when a step fails or the line goes away half-way.
#include "activity.h"
#include "configbackup.h"
#include "loggerjob.h"
#include "networkurl.h"
#include "portlease.h"
#include "serialport.h"
#include "sessionlog.h"
#include "simanswers.h"
#include "tasktestsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <thread>

using namespace corvina;
using namespace corvina::test;

namespace {

// Records what a job shows and answers the backup question with goOn.
class JobHost : public CJobHost {
public:
    // Keeps only the latest percent. The field starts at -1, so a job that never reports progress
    // leaves it below any real percent.
    void SetProgress(int percent) override { lastProgress = percent; }
    // Each message is kept as caption and text. Tests read the list after the job returns, for
    // example one message for a silent logger and none when a failed send holds its message back.
    void ShowError(const QString& caption, const QString& text) override {
        std::lock_guard lock(mutex);
        messages.push_back({caption, text});
    }
    // Steps are kept in order as shown. Tests look them up by exact text, so a change to a step's
    // wording in the job breaks them.
    void ShowStep(const QString& text) override {
        std::lock_guard lock(mutex);
        steps << text;
    }
    // Counts every question and answers with goOn. The failed-backup test runs its loop twice and
    // expects exactly two questions, one per run.
    bool ContinueWithoutBackup(JobKind) override {
        ++questions;
        return goOn;
    }

    // The mutex guards messages and steps only. lastProgress is atomic on its own, and questions
    // and goOn are read and written without it.
    std::mutex mutex;
    std::vector<ShownMessage> messages;
    QStringList steps;
    std::atomic<int> lastProgress{-1};
    int questions = 0;
    bool goOn = false;
};

// Runs jobs against the simulated logger. InMemoryExcept names the two tests that stop the
// simulated logger while a job runs, one of which also reads its SlavePath; every other test keeps
// the in-memory line.
class LoggerJobTest : public SimulatedLogger {
protected:
    LoggerJobTest()
        : SimulatedLogger(InMemoryExcept({"ASendThatFailsIsNeverVerifiedNorCalledSent",
                                          "ACablePulledDuringTheTaskIsNamedAsSuch"})) {}

    // The simulated logger holds "Hut 4" while every job sends "Hut 5". That one name tells a
    // backup read (Hut 4) from a verify read (Hut 5) and gives the compare exactly one difference.
    void SetUp() override {
        SimulatedLogger::SetUp();
        ASSERT_TRUE(m_Backups.isValid());
        LoggerConfig logger = SimFactoryConfig();
        logger.System.Name = QStringLiteral("Hut 4");
        m_Sim.SetConfig(logger);
    }

    // The backup root defaults to the fixture's temporary folder. Tests that need another folder,
    // a plain file or no folder overwrite backupRoot afterwards.
    JobSettings Job(JobKind kind) const {
        JobSettings job;
        job.kind = kind;
        job.config = LinkedConfig();
        job.config.System.Name = QStringLiteral("Hut 5");
        job.backupRoot = m_Backups.path();
        return job;
    }
    // A fresh CCommandExchange is built on theSerialPort for each call, so pacing can differ per
    // run. The session log stays null unless a test passes one.
    JobOutcome RunJob(const JobSettings& job, const TaskPacing& pacing = kQuickPacing,
                      CSessionLog* log = nullptr) {
        CCommandExchange exchange(theSerialPort, pacing);
        return RunLoggerJob(job, m_JobHost, exchange, log);
    }
    // Returns the index in Wire of the first command that starts with text, or -1 when none does.
    // Wire entries end in "\r", so a prefix match lets callers leave the terminator off. Ordering
    // checks compare two of these indexes.
    qsizetype FirstCommand(const QByteArray& text) const {
        const QList<QByteArray> wire = Wire();
        for (qsizetype i = 0; i < wire.size(); ++i)
            if (wire[i].startsWith(text))
                return i;
        return -1;
    }

    // Removed with the fixture, so backup files from one test never reach the next.
    QTemporaryDir m_Backups;
    JobHost m_JobHost;
};

// The observer must fire exactly once and already carry the serial number read from the logger.
TEST_F(LoggerJobTest, SendWithBackupAndVerifyRecordsEveryStep) {
    JobSettings job = Job(JobKind::Send);
    job.backup = true;
    job.verify = true;
    int observed = 0;
    QString observedSn;
    job.observer = [&](const JobOutcome& o) {
        ++observed;
        observedSn = o.serialNumber;
    };
    const JobOutcome outcome = RunJob(job);

    EXPECT_TRUE(outcome.Succeeded());
    EXPECT_TRUE(outcome.backup.ran && outcome.task.ran && outcome.verify.ran);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.port, QStringLiteral("COM7"));
    ASSERT_TRUE(outcome.backupConfig);
    EXPECT_EQ(outcome.backupConfig->System.Name, QStringLiteral("Hut 4"));
    EXPECT_TRUE(QFileInfo::exists(outcome.backupPath)) << outcome.backupPath.toStdString();
    EXPECT_TRUE(outcome.backupPath.endsWith(QStringLiteral("-before-send.txt")));
    ASSERT_TRUE(outcome.sentConfig && outcome.readConfig && outcome.comparison);
    EXPECT_EQ(outcome.readConfig->System.Name, QStringLiteral("Hut 5"));
    EXPECT_TRUE(outcome.comparison->Same());
    EXPECT_EQ(outcome.serialNumber, QStringLiteral("12340612"));
    EXPECT_FALSE(outcome.firmware.isEmpty());
    EXPECT_FALSE(outcome.loggerClock.isEmpty());
    // Every one of the more than 150 configuration lines must be acknowledged.
    // lastLineAcknowledged equal to linesTotal is what a complete send looks like.
    EXPECT_GT(outcome.taskOutcome.linesTotal, 150);
    EXPECT_EQ(outcome.taskOutcome.lastLineAcknowledged, outcome.taskOutcome.linesTotal);
    EXPECT_EQ(observed, 1);
    EXPECT_EQ(observedSn, QStringLiteral("12340612"));
    // The backup's read came before the first configuration line, the verify
    // read after the last store.
    EXPECT_LT(FirstCommand("System?"), FirstCommand("EWS 0"));
    // lastIndexOf needs exact entries, hence the "\r". The verify read's last "System?" must come
    // after the last "SaveConfig".
    EXPECT_GT(Wire().lastIndexOf("System?\r"), Wire().lastIndexOf("SaveConfig\r"));
    EXPECT_TRUE(m_JobHost.messages.empty());
    EXPECT_TRUE(m_JobHost.steps.contains(QStringLiteral("Backing up the logger on COM7")));
    EXPECT_TRUE(m_JobHost.steps.contains(
        QStringLiteral("Sending line 37 of %1").arg(outcome.taskOutcome.linesTotal)));
    EXPECT_TRUE(m_JobHost.steps.contains(QStringLiteral("Reading back to verify")));
    // The summary says "holds it" only because the verify read matched the sent configuration.
    EXPECT_EQ(JobSummary(outcome),
              QStringLiteral("Sent the configuration to logger 12340612 on COM7. The logger "
                             "holds it."));
}

// The line goes away in the middle of the configuration lines and the logger
// comes back at once: the job must not read back what it could not send.
TEST_F(LoggerJobTest, ASendThatFailsIsNeverVerifiedNorCalledSent) {
    // holdFailedSendMessages keeps the send's own error off the host. The test expects no shown
    // message and builds the one text with SendFailureText instead.
    JobSettings job = Job(JobKind::Send);
    job.backup = true;
    job.verify = true;
    job.holdFailedSendMessages = true;
    std::atomic<bool> back{false};
    // Polls every 2 ms until more than 36 commands have gone out after the first "EWS 0", or 60 s
    // pass. For example, with "EWS 0" at index 12 it waits until Wire has 49 entries, then stops
    // and at once restarts the logger.
    std::thread cable([&] {
        QElapsedTimer clock;
        clock.start();
        auto sending = [&] {
            const qsizetype first = FirstCommand("EWS 0");
            return first >= 0 && Wire().size() > first + 36;
        };
        while (!sending() && clock.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_Sim.Stop();
        QString error;
        back = m_Sim.Start(kSimPort, &error);
    });
    const JobOutcome outcome = RunJob(job);
    cable.join();
    // Asserted first, so a restart that failed is not read as something the job did.
    ASSERT_TRUE(back.load());

    EXPECT_EQ(outcome.task.result, kResultPortFailure);
    EXPECT_FALSE(outcome.verify.ran);
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_TRUE(outcome.PartlyConfigured());
    // Nothing went to the logger once it was back.
    EXPECT_TRUE(Wire().isEmpty()) << Wire().join(' ').constData();
    // The send's own message is held for the one message the program shows.
    EXPECT_TRUE(m_JobHost.messages.empty());
    // A partial send lies strictly between 0 and linesTotal. This is what PartlyConfigured and the
    // "after line N of M" text rest on.
    const int line = outcome.taskOutcome.lastLineAcknowledged;
    EXPECT_GT(line, 0);
    EXPECT_LT(line, outcome.taskOutcome.linesTotal);
    const QString text = SendFailureText(outcome);
    EXPECT_TRUE(text.startsWith(QStringLiteral("The send failed on COM7 after line %1 of %2.\n")
                                    .arg(line)
                                    .arg(outcome.taskOutcome.linesTotal)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Communication Error"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("partly configured"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(outcome.backupPath))) << text.toStdString();
    EXPECT_FALSE(JobSummary(outcome).contains(QStringLiteral("Sent")));
}

// Runs the same reset twice, refusing and then accepting the question, with commands cleared
// before each run so FirstCommand only sees that run.
TEST_F(LoggerJobTest, AFailedBackupReadRunsTheTaskOnlyWhenTheHostSaysSo) {
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        m_Sim.ClearReceivedCommands();
        // Every query of the backup read goes unanswered after the handshake.
        m_Sim.SetFaults({.stopAfter = 2});
        m_JobHost.goOn = goOn;
        JobSettings job = Job(JobKind::Reset);
        job.backup = true;
        // The reset itself then finds the logger silent as well; what counts
        // is whether it was tried.
        const JobOutcome outcome = RunJob(job, kQuickSilentPacing);
        m_Sim.SetFaults({});
        EXPECT_TRUE(outcome.backup.ran);
        EXPECT_NE(outcome.backup.result, kResultOk);
        EXPECT_EQ(outcome.task.ran, goOn);
        EXPECT_EQ(outcome.withoutBackup, goOn);
        // No backup file in either run, because the read it would hold never completed.
        EXPECT_TRUE(outcome.backupPath.isEmpty());
        EXPECT_EQ(JobSummary(outcome).contains(QStringLiteral("left as it was")), !goOn);
    }
    EXPECT_EQ(m_JobHost.questions, 2);
}

// backupRoot is set to a plain file, not a folder, so the backup cannot be written under it. The
// job must then stop before any configuration line, and the logger keeps "Hut 4".
TEST_F(LoggerJobTest, ABackupThatCannotBeWrittenKeepsTheTaskFromRunning) {
    JobSettings job = Job(JobKind::Send);
    job.backup = true;
    QFile blocker(m_Backups.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    job.backupRoot = blocker.fileName();
    const JobOutcome outcome = RunJob(job);
    EXPECT_FALSE(outcome.backupError.isEmpty());
    EXPECT_FALSE(outcome.task.ran);
    EXPECT_EQ(FirstCommand("EWS 0"), -1);
    EXPECT_EQ(m_Sim.Config().System.Name, QStringLiteral("Hut 4"));
}

// A keeper (the station history) takes the backup read before the task: one
// that kept it writes no file, one that declined leaves the read to the file,
// and one that failed leaves it to the file too, with its word in the
// outcome; without a backups folder a failed keeper keeps the logger as it
// was.
TEST_F(LoggerJobTest, TheBackupKeeperDecidesBeforeTheTaskStarts) {
    using Status = BackupKept::Status;
    // Each row gives the keeper's answer, whether a backups folder exists, and whether the task
    // and the backup file are expected.
    const struct {
        const char* name;
        JobKind kind;
        Status status;
        bool withFolder;
        bool taskRuns;
        bool fileWritten;
    } cases[] = {
        {"send kept", JobKind::Send, Status::Kept, true, true, false},
        {"send declined", JobKind::Send, Status::Declined, true, true, true},
        {"send failed, to the folder", JobKind::Send, Status::Failed, true, true, true},
        {"send failed, no folder", JobKind::Send, Status::Failed, false, false, false},
        {"reset failed, no folder", JobKind::Reset, Status::Failed, false, false, false},
    };
    // Each case gets its own folder and cleared commands, so file counts and FirstCommand checks
    // see only that case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir backups;
        ASSERT_TRUE(backups.isValid());
        m_Sim.ClearReceivedCommands();
        JobSettings job = Job(c.kind);
        job.backup = true;
        job.backupRoot = c.withFolder ? backups.path() : QString();
        QString keptName;
        QString keptPort;
        // The keeper receives the configuration read back and the port. It returns where and an
        // error for every status, so the test also shows which status lets each field reach the
        // outcome.
        job.backupKeeper = [&](const LoggerConfig& read, const QString& port) {
            // Nothing but the read has reached the logger yet.
            EXPECT_EQ(FirstCommand(c.kind == JobKind::Send ? "EWS 0" : "SetDefaultConfig"), -1);
            keptName = read.System.Name;
            keptPort = port;
            BackupKept kept;
            kept.status = c.status;
            kept.where = QStringLiteral("the keeper");
            kept.error = QStringLiteral("The keeper is full.");
            return kept;
        };
        const JobOutcome outcome = RunJob(job);
        EXPECT_EQ(keptName, QStringLiteral("Hut 4"));
        EXPECT_EQ(keptPort, QStringLiteral("COM7"));
        EXPECT_EQ(outcome.task.ran, c.taskRuns);
        EXPECT_EQ(!outcome.backupPath.isEmpty(), c.fileWritten);
        // The folder must be empty exactly when no file is expected. This catches a file written
        // by a keeper that reported Kept.
        EXPECT_EQ(QDir(backups.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot),
                  !c.fileWritten);
        EXPECT_EQ(outcome.backupKeptIn,
                  c.status == Status::Kept ? QStringLiteral("the keeper") : QString());
        // The warning joins the keeper's error with the file's place. It appears only when the
        // keeper failed and the file was still written.
        EXPECT_EQ(outcome.backupKeeperWarning.startsWith(
                      QStringLiteral("The keeper is full. It was backed up to ")),
                  c.status == Status::Failed && c.fileWritten)
            << outcome.backupKeeperWarning.toStdString();
        if (c.status == Status::Failed && !c.withFolder) {
            EXPECT_EQ(outcome.backupError, QStringLiteral("The keeper is full."));
            EXPECT_EQ(FirstCommand("EWS 0"), -1);
            EXPECT_EQ(FirstCommand("SetDefaultConfig"), -1);
            EXPECT_TRUE(JobSummary(outcome).contains(QStringLiteral("left as it was")));
            EXPECT_EQ(m_Sim.Config().System.Name, QStringLiteral("Hut 4"));
        }
        // A send that ran left "Hut 5" on the logger. The following cases expect the keeper to
        // read "Hut 4", so the old configuration is put back.
        if (c.kind == JobKind::Send && c.taskRuns) {
            EXPECT_EQ(m_Sim.Config().System.Name, QStringLiteral("Hut 5"));
            // Back to the logger's first configuration for the next case.
            LoggerConfig logger = SimFactoryConfig();
            logger.System.Name = QStringLiteral("Hut 4");
            m_Sim.SetConfig(logger);
        }
    }
}

// With summaryInLog set, the summary must also be the last text in the session log. Each case
// opens its own log so the end of the file belongs to that case.
TEST_F(LoggerJobTest, RetrieveResetAndCompareSayWhatTheyDid) {
    struct Case {
        JobKind kind;
        const char* summary;
    };
    const Case cases[] = {
        {JobKind::Compare, "Compared with logger 12340612 on COM7: 1 difference."},
        {JobKind::Retrieve, "Retrieved the configuration of logger 12340612 from COM7."},
        {JobKind::Reset, "Logger on COM7 reset to its factory configuration."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        QTemporaryDir logs;
        CSessionLog log;
        ASSERT_TRUE(log.Open(logs.filePath(QStringLiteral("s.log"))));
        JobSettings job = Job(c.kind);
        job.summaryInLog = true;
        const JobOutcome outcome = RunJob(job, kQuickPacing, &log);
        EXPECT_TRUE(outcome.Succeeded());
        EXPECT_EQ(JobSummary(outcome), QLatin1String(c.summary));
        QFile file(logs.filePath(QStringLiteral("s.log")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().trimmed().endsWith(QByteArray(c.summary)));
        if (c.kind == JobKind::Compare) {
            ASSERT_TRUE(outcome.comparison);
            // The compare runs in the direction sent to read back: "Hut 5" in the job's
            // configuration against "Hut 4" on the logger.
            ASSERT_EQ(outcome.comparison->differences.size(), 1u);
            EXPECT_EQ(DifferenceLine(outcome.comparison->differences[0]),
                      QStringLiteral("System Name: \"Hut 5\" -> \"Hut 4\""));
        }
    }
}

// The first line of the message is the result's own text. The second names the cause with the port
// and the exchange's bit rate, here 115200.
TEST_F(LoggerJobTest, ASilentLoggerGetsItsCauseOnTheSecondLine) {
    m_Sim.SetFaults({.silent = true});
    const JobOutcome outcome = RunJob(Job(JobKind::Retrieve), kQuickSilentPacing);
    EXPECT_EQ(outcome.task.result, kResultNoResponse);
    ASSERT_EQ(m_JobHost.messages.size(), 1u);
    EXPECT_EQ(m_JobHost.messages[0].text,
              QStringLiteral("No Response from Datalogger\nNothing came back from the logger on "
                             "COM7 at 115200 bit/s. Is the cable in, and is the logger set to this "
                             "bit rate?"));
}

TEST_F(LoggerJobTest, ACablePulledDuringTheTaskIsNamedAsSuch) {
    // Resolved before the job and the cable thread start, so the expected text names the device
    // the port used at the start.
    const QString device = QFileInfo(m_Sim.SlavePath()).canonicalFilePath();
    std::thread cable([&] {
        QElapsedTimer clock;
        clock.start();
        // Waits for the first "Service" command, or at most 20 s, and then stops the logger
        // mid-retrieve. The protocol's pace leaves time to stop it before the task ends.
        while (FirstCommand("Service") < 0 && clock.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_Sim.Stop();
    });
    const JobOutcome outcome = RunJob(Job(JobKind::Retrieve), kProtocolPacing);
    cable.join();
    EXPECT_EQ(outcome.task.result, kResultPortFailure);
    ASSERT_EQ(m_JobHost.messages.size(), 1u);
    EXPECT_EQ(m_JobHost.messages[0].text,
              QStringLiteral("Communication Error. Check PC baud rate setting, please.\n"
                             "COM7 (%1) was unplugged during the task.")
                  .arg(device));
}

// The one message of a failed send says where the configuration of before
// is: the backup file, or the history's version that kept it.
TEST(SendFailureTextTest, SaysWhereTheBackupIs) {
    // Without any backup the text says nothing of the configuration from before the send.
    JobOutcome outcome;
    outcome.kind = JobKind::Send;
    outcome.port = QStringLiteral("COM7");
    outcome.task = {true, kResultNoResponse};
    EXPECT_FALSE(SendFailureText(outcome).contains(QStringLiteral("before the send")));
    outcome.backupKeptIn = QStringLiteral("the station history (version 1a2b3c4)");
    EXPECT_TRUE(SendFailureText(outcome).endsWith(
        QStringLiteral("\nIts configuration before the send was kept in the station history "
                       "(version 1a2b3c4).")))
        << SendFailureText(outcome).toStdString();
    // backupKeptIn is still set here, yet the text must end with the file, so a backup file takes
    // precedence over the keeper's words.
    outcome.backupPath = QStringLiteral("/b/12340612/20240501-090000-before-send.txt");
    EXPECT_TRUE(SendFailureText(outcome).endsWith(
        QStringLiteral("backed up to %1.").arg(QDir::toNativeSeparators(outcome.backupPath))));
}

// An empty port gives the same advice for any result. A port failure names the unplugged device
// only when one was known at the start and it is now gone; /dev/null still exists, so it adds
// nothing. A busy port adds nothing either.
TEST(JobFailureCauseTest, NamesThePortAndWhatIsKnown) {
    struct Case {
        const char* port;
        int result;
        const char* deviceAtStart;
        const char* cause;
    };
    const Case cases[] = {
        {"", kResultPortFailure, "", "No COM port is chosen: pick one in the list."},
        {"", kResultNoResponse, "", "No COM port is chosen: pick one in the list."},
        {"COM7", kResultNoResponse, "/dev/null",
         "Nothing came back from the logger on COM7 at 19200 bit/s. Is the cable in, and is the "
         "logger set to this bit rate?"},
        {"COM7", kResultNotExpected, "/dev/null",
         "The logger on COM7 answered, but not as expected: a wrong bit rate garbles what it "
         "sends."},
        {"COM7", kResultPortFailure, "/dev/ttyUSB-gone",
         "COM7 (/dev/ttyUSB-gone) was unplugged during the task."},
        // No device from the start, or the device still there: nothing more is known.
        {"COM200", kResultPortFailure, "", ""},
        {"COM7", kResultPortFailure, "/dev/null", ""},
        {"COM7", kResultPortBusy, "/dev/ttyUSB-gone", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        EXPECT_EQ(JobFailureCause(QLatin1String(c.port), QStringLiteral("19200"), c.result,
                                  QLatin1String(c.deviceAtStart)),
                  QLatin1String(c.cause));
    }
}

// A network port names its device server; a send whose connection the server
// closed says after which of its lines.
TEST(JobFailureCauseTest, NamesTheDeviceServerAndTheLineASendGotTo) {
    // Network devices are named by host and port without the scheme, and IPv6 keeps its brackets.
    // With lines known, 0 acknowledged reads "before the logger took any line". A total of 0 drops
    // the count. On a serial device the cause falls back to the port facts, and /dev/null still
    // being there yields nothing.
    struct Case {
        uint32_t error;
        const char* device;
        int lastLine;
        int linesTotal;
        const char* cause;
    };
    const Case cases[] = {
        {kNetClosedByServer, "rfc2217://10.0.0.5:4001", 37, 176,
         "The device server at 10.0.0.5:4001 closed the connection after line 37 of 176."},
        {ECONNRESET, "tcp://[fe80::1]:4001", 169, 170,
         "The device server at [fe80::1]:4001 closed the connection after line 169 of 170."},
        {EPIPE, "rfc2217://10.0.0.5:4001", 0, 170,
         "The device server at 10.0.0.5:4001 closed the connection before the logger took any "
         "line."},
        // Not a send: no lines to count.
        {kNetClosedByServer, "rfc2217://10.0.0.5:4001", 0, 0,
         "The device server at 10.0.0.5:4001 closed the connection."},
        // Another failure of the server keeps its own words.
        {ECONNREFUSED, "rfc2217://10.0.0.5:4001", 37, 170,
         "The device server at 10.0.0.5:4001 refused the connection (connection refused): is "
         "the server running and is this its port?"},
        // A serial device falls back to what the job knows of its port.
        {EIO, "/dev/null", 37, 170, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        JobFailureFacts facts;
        facts.port = QStringLiteral("COM120");
        facts.speed = QStringLiteral("115200");
        facts.result = kResultPortFailure;
        facts.deviceAtStart = QStringLiteral("/dev/null");
        facts.portError = c.error;
        facts.failedDevice = QLatin1String(c.device);
        facts.lastLineAcknowledged = c.lastLine;
        facts.linesTotal = c.linesTotal;
        EXPECT_EQ(JobFailureCause(facts), QLatin1String(c.cause));
    }
}

// ActivityFlags is process-wide, so the test first asserts it is clear. A lease sets its bit while
// held, and a second Take fails until it is returned. Moving hands the bit over, and destroying
// the emptied original leaves it set. Return, or going out of scope, clears it.
TEST(PortLeaseTest, OneHolderAtATimeAndTheBitGoesWithTheLease) {
    ASSERT_EQ(ActivityFlags.load(), 0u);
    std::optional<CPortLease> first = CPortLease::Take(kActivitySend);
    ASSERT_TRUE(first);
    EXPECT_EQ(ActivityFlags.load(), uint32_t(kActivitySend));
    EXPECT_FALSE(CPortLease::Take(kActivityRetrieve));
    CPortLease moved = std::move(*first);
    first.reset();
    EXPECT_EQ(ActivityFlags.load(), uint32_t(kActivitySend)); // the moved-from one held nothing
    moved.Return();
    EXPECT_EQ(ActivityFlags.load(), 0u);
    {
        std::optional<CPortLease> scoped = CPortLease::Take(kActivityRetrieve);
        EXPECT_TRUE(scoped);
    }
    EXPECT_EQ(ActivityFlags.load(), 0u);
}

} // namespace

namespace {

// A failing task's port traces stay out of the way unless turned on.
TEST(LinkTraceTest, TheTracesAreOffUnlessTurnedOn) {
    // The link trace category must stay off at debug level by default while its warnings still
    // show.
    EXPECT_FALSE(lcLinkTrace().isDebugEnabled());
    EXPECT_TRUE(lcLinkTrace().isWarningEnabled());
}

} // namespace
