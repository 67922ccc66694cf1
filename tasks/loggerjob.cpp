/*
 * Runs one logger job from start to end. RunLoggerJob wraps the front end's host in a CWaitingHost
 * and, for the job's whole run, routes the exchange's answer-wait reports to it. RunJobSteps then
 * runs an optional backup read, the task, and for a send an optional verify read, each through a
 * CStepHost that adds a known cause to error messages and can hold them or defer them. Every step
 * writes into one JobOutcome: results, what was learned of the logger, where the backup went, and
 * the comparison. The summary and failure texts are built afterwards from that record alone. For a
 * send, CStepHost::SendFailed has to run after the task returns, because only then are the line
 * counts that its deferred messages carry known.
 */
#include "loggerjob.h"

#include "activity.h"
#include "configbackup.h"
#include "networkurl.h"
#include "portmap.h"
#include "sessionlog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <utility>

namespace corvina {

namespace {

// The device behind port now (a link's target), empty when there is none.
QString PresentDevice(const QString& port) {
    // An empty device path, or one that no longer exists, gives an empty result. JobFailureCause
    // later reads that as "no device to miss".
    const QString device = PortDevicePath(TaskPortNumber(port));
    if (device.isEmpty() || !QFileInfo::exists(device))
        return {};
    // canonicalFilePath resolves links and is empty when it cannot resolve the path; in that case
    // the path as named is kept.
    const QString target = QFileInfo(device).canonicalFilePath();
    return target.isEmpty() ? device : target;
}

// A device server that hung up on the job (an orderly close or a reset).
bool IsNetworkClosure(uint32_t error) {
    // Only these three codes make a send defer its messages. They are also the only codes for
    // which JobFailureCause adds the "after line N of M" wording.
    return error == kNetClosedByServer || error == ECONNRESET || error == EPIPE;
}

// The result whose message text starts with, or 0.
int ResultOfMessage(LoggerTaskKind task, const QString& text) {
    // The text must equal the task's whole result message, so the Send spelling and the other
    // spelling of kResultNotExpected each match only their own task. A message with a second line
    // matches nothing and gives 0. Only these three results have a cause in JobFailureCause.
    for (int result : {kResultNoResponse, kResultNotExpected, kResultPortFailure})
        if (text == TaskResultMessage(task, result))
            return result;
    return 0;
}

// Forwards a task's calls to the job's host, turns send lines into steps and
// holds the send's messages back when asked to. A result's message gets the
// cause the job knows of as its second line.
class CStepHost : public CTaskHost {
public:
    // job is kept by reference and is read only for its port and speed when a message is passed
    // on. hold sends every passed message into held instead of to the host.
    CStepHost(CJobHost& host, bool hold, const JobOutcome& job, LoggerTaskKind task,
              const QString& deviceAtStart)
        : m_Host(host), m_bHold(hold), m_Job(job), m_Task(task), m_DeviceAtStart(deviceAtStart) {}

    void SetProgress(int percent) override { m_Host.SetProgress(percent); }
    QDateTime LocalTime(CLinkClock& linkClock) override { return m_Host.LocalTime(linkClock); }
    // Each call overwrites the previous one, so ShowError and SendFailed see only the last port
    // failure of the task.
    void NotePortFailure(uint32_t error, const QString& device) override {
        m_nPortError = error;
        m_FailedDevice = device;
    }
    // Once one message is deferred, every later one is deferred too, whatever its kind, so their
    // order is kept.
    void ShowError(const QString& caption, const QString& given) override {
        // A send's connection closed by a device server is told with the
        // line it got to, known once the send has returned (SendFailed);
        // the messages after it wait with it, in their order.
        if (!m_Deferred.empty() ||
            (m_Task == LoggerTaskKind::Send && IsNetworkClosure(m_nPortError) &&
             LooksLikeNetworkUrl(m_FailedDevice))) {
            m_Deferred.emplace_back(caption, given);
            return;
        }
        Pass(caption, given);
    }
    void ShowLine(int line, int total) override {
        m_Host.ShowStep(QStringLiteral("Sending line %1 of %2").arg(line).arg(total));
    }

    // The send returned with sent: its deferred messages, the cause with the
    // line counts as their second line.
    void SendFailed(const TaskOutcome& sent) {
        // The facts carry the noted port error and the send's line counts, so
        // JobFailureCause(facts) can choose the network wording with "after line N of M".
        JobFailureFacts facts;
        facts.port = m_Job.port;
        facts.speed = m_Job.speed;
        facts.result = sent.result;
        facts.deviceAtStart = m_DeviceAtStart;
        facts.portError = m_nPortError;
        facts.failedDevice = m_FailedDevice;
        facts.lastLineAcknowledged = sent.lastLineAcknowledged;
        facts.linesTotal = sent.linesTotal;
        const QString cause = JobFailureCause(facts);
        // std::exchange empties m_Deferred before the messages are passed on, so a later ShowError
        // is no longer caught by the !m_Deferred.empty() test.
        for (const auto& [caption, given] : std::exchange(m_Deferred, {})) {
            // Only an error message gets the cause, and only when there is one. The message keeps
            // its first line and the cause becomes its second line. The new text no longer equals
            // a bare result message, so Pass finds result 0 and adds no second cause.
            const bool failure = caption == QLatin1String(kErrorCaption) && !cause.isEmpty();
            Pass(caption, failure
                              ? given.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n') + cause
                              : given);
        }
    }

    // Filled only when hold is set. RunJobSteps moves it into the outcome, or shows it when the
    // send ran to its end.
    std::vector<std::pair<QString, QString>> held;

private:
    // An error message that is exactly a known result message gets the port-based cause on a
    // second line. For example, "No Response from Datalogger" on COM7 at 9600 becomes that text,
    // then "\nNothing came back from the logger on COM7 at 9600 bit/s. ...".
    void Pass(const QString& caption, const QString& given) {
        QString text = given;
        if (caption == QLatin1String(kErrorCaption)) {
            const int result = ResultOfMessage(m_Task, given);
            const QString cause =
                result == 0 ? QString()
                            : JobFailureCause(m_Job.port, m_Job.speed, result, m_DeviceAtStart);
            if (!cause.isEmpty())
                text += QLatin1Char('\n') + cause;
        }
        // While holding, nothing reaches the host, so the front end can later say it all in one
        // message.
        if (m_bHold)
            held.emplace_back(caption, text);
        else
            m_Host.ShowError(caption, text);
    }

    CJobHost& m_Host;
    bool m_bHold;
    const JobOutcome& m_Job;
    LoggerTaskKind m_Task;
    QString m_DeviceAtStart;
    // 0 means no port failure was noted during this task.
    uint32_t m_nPortError = 0;
    QString m_FailedDevice;
    // Caption and text pairs, in the order ShowError received them, until SendFailed passes them
    // on.
    std::vector<std::pair<QString, QString>> m_Deferred;
};

// Passes everything on to the job's host and remembers the step shown last:
// while the logger leaves a command unanswered the step gives way to the
// words of the wait, and comes back once the logger answers.
class CWaitingHost : public CJobHost {
public:
    CWaitingHost(CJobHost& host, const QString& port) : m_Host(host), m_Port(port) {}

    void SetProgress(int percent) override { m_Host.SetProgress(percent); }
    void ShowError(const QString& caption, const QString& text) override {
        m_Host.ShowError(caption, text);
    }
    QDateTime LocalTime(CLinkClock& linkClock) override { return m_Host.LocalTime(linkClock); }
    void ShowLine(int line, int total) override { m_Host.ShowLine(line, total); }
    void NotePortFailure(uint32_t error, const QString& device) override {
        m_Host.NotePortFailure(error, device);
    }
    // Every step shown is remembered, so that ShowSilence can bring it back after a wait.
    void ShowStep(const QString& text) override {
        m_Step = text;
        m_Host.ShowStep(text);
    }
    bool ContinueWithoutBackup(JobKind kind) override { return m_Host.ContinueWithoutBackup(kind); }

    void ShowSilence(int seconds) {
        if (seconds > 0)
            m_Host.ShowStep(AnswerWaitText(m_Port, seconds));
        else if (!m_Step.isEmpty())
            m_Host.ShowStep(m_Step);
    }

private:
    CJobHost& m_Host;
    QString m_Port;
    QString m_Step;
};

// Reports the exchange's waits to host for as long as it lives.
class CSilenceReport {
public:
    CSilenceReport(CCommandExchange& exchange, CWaitingHost& host) : m_Exchange(exchange) {
        // The lambda captures host by reference, so the report must be removed before host goes
        // away; the destructor does that.
        m_Exchange.SetAnswerWaitReport([&host](int seconds) { host.ShowSilence(seconds); });
    }
    // Clearing the report when the object is destroyed ties the reporting exactly to this object's
    // scope in RunLoggerJob.
    ~CSilenceReport() { m_Exchange.SetAnswerWaitReport({}); }
    CSilenceReport(const CSilenceReport&) = delete;
    CSilenceReport& operator=(const CSilenceReport&) = delete;

private:
    CCommandExchange& m_Exchange;
};

// An unknown serial number reads "the logger", so messages stay grammatical before anything was
// read.
QString LoggerName(const QString& sn) {
    return sn.isEmpty() ? QStringLiteral("the logger") : QStringLiteral("logger %1").arg(sn);
}

// Only non-empty read fields overwrite the outcome, so a later read that lacks a field keeps what
// an earlier read found.
void Learn(JobOutcome& outcome, const LoggerConfig& read) {
    const SystemSettings& sys = read.System;
    if (!sys.SN.isEmpty())
        outcome.serialNumber = sys.SN;
    // A leading "Version" is cut off, 7 characters, and the rest is trimmed: "Version 2.14" gives
    // "2.14". Other texts are kept as they are.
    if (!sys.Version.isEmpty())
        outcome.firmware = sys.Version.startsWith(QLatin1String("Version"))
                               ? sys.Version.mid(7).trimmed()
                               : sys.Version;
    // The clock is set only when a day and an hour were read. It is formatted day.month.year
    // hour:minute:second.
    if (!sys.DateDay.isEmpty() && !sys.TimeHour.isEmpty())
        outcome.loggerClock = QStringLiteral("%1.%2.%3 %4:%5:%6")
                                  .arg(sys.DateDay, sys.DateMonth, sys.DateYear, sys.TimeHour,
                                       sys.TimeMinute, sys.TimeSecond);
}

// Runs one task of the job as a step and notes its result there.
TaskOutcome RunStep(LoggerTaskKind task, const LoggerConfig& start, CTaskHost& host,
                    CCommandExchange& exchange, CSessionLog* log, const QString& label,
                    JobStep& step) {
    // ran is set before the task starts. Succeeded and JobSummary use it to tell a task that
    // failed from one that never started.
    step.ran = true;
    TaskOutcome outcome = RunLoggedTask(task, start, host, exchange, log, label);
    step.result = outcome.result;
    return outcome;
}

void RunJobSteps(const JobSettings& settings, CJobHost& host, CCommandExchange& exchange,
                 CSessionLog* log, JobOutcome& outcome) {
    const LoggerConfig& cfg = settings.config;
    const QString& port = outcome.port;
    // The device is taken before any step runs. A device present now but gone after a port failure
    // is then reported as unplugged.
    const QString deviceAtStart = PresentDevice(port);
    const bool overwrites = settings.kind == JobKind::Send || settings.kind == JobKind::Reset;

    // A backup is read only for jobs that overwrite the logger and only when it was asked for.
    if (overwrites && settings.backup) {
        // The start time is taken before the read, and the backup file is named with it.
        const QDateTime startedAt = QDateTime::currentDateTime();
        host.ShowStep(QStringLiteral("Backing up the logger on %1").arg(port));
        // The backup read shows its messages at once, with the retrieve's message texts.
        CStepHost readHost(host, false, outcome, LoggerTaskKind::Retrieve, deviceAtStart);
        const TaskOutcome read = RunStep(LoggerTaskKind::Retrieve, ReadStartConfig(cfg), readHost,
                                         exchange, log, QStringLiteral("backup"), outcome.backup);
        // A negative result means the job was stopped through the exchange; no further message is
        // shown.
        if (read.result < 0) {
            outcome.stopped = true;
            return;
        }
        if (read.result == kResultOk) {
            Learn(outcome, read.config);
            outcome.backupConfig = read.config;
            // Both serial numbers are compared as backup folder names. A mismatch ends the job
            // before the task, with task.ran still false.
            if (!settings.requiredSerialNumber.isEmpty() &&
                BackupFolderName(read.config.System.SN) !=
                    BackupFolderName(settings.requiredSerialNumber)) {
                outcome.wrongLogger = true;
                return;
            }
            // Without a keeper, Status::Declined is used, so the file path below decides.
            const BackupKept kept =
                settings.backupKeeper ? settings.backupKeeper(read.config, port) : BackupKept{};
            // A keeper that failed never stops a job that has a backups
            // folder: the read goes to a file there instead, and the outcome
            // carries the keeper's word. Without one it stops the job.
            if (kept.status == BackupKept::Status::Failed && settings.backupRoot.isEmpty()) {
                outcome.backupError = kept.error;
                return;
            }
            // A kept backup writes no file even when backupRoot is set. Declined with no
            // backupRoot keeps the read only in backupConfig.
            if (kept.status == BackupKept::Status::Kept) {
                outcome.backupKeptIn = kept.where;
            } else if (!settings.backupRoot.isEmpty()) {
                const QString path =
                    BackupFilePath(settings.backupRoot, read.config.System.SN, startedAt,
                                   settings.kind == JobKind::Send ? BackupReason::BeforeSend
                                                                  : BackupReason::BeforeReset);
                QString error;
                QString written;
                // A backupsKept of 0 or less falls back to kBackupsKeptPerLogger.
                if (!WriteBackup(read.config, path, &error, &written,
                                 settings.backupsKept > 0 ? settings.backupsKept
                                                          : kBackupsKeptPerLogger)) {
                    outcome.backupError = error;
                    return;
                }
                outcome.backupPath = written;
                // Only a failed keeper leaves a warning here. A declined keeper writes the file
                // silently.
                if (kept.status == BackupKept::Status::Failed)
                    outcome.backupKeeperWarning =
                        QStringLiteral("%1 It was backed up to %2 instead.")
                            .arg(kept.error, QDir::toNativeSeparators(written));
            }
        } else if (!host.ContinueWithoutBackup(settings.kind)) {
            // The user declined to go on without a backup, so the task never runs and
            // outcome.backup holds the failed result.
            return;
        } else {
            outcome.withoutBackup = true;
        }
    }

    // A compare runs a retrieve, and a reset runs the Default task.
    const LoggerTaskKind task = TaskOfJob(settings.kind);
    // Holding applies only to a send. Every other task shows its messages as they come.
    const bool hold = settings.kind == JobKind::Send && settings.holdFailedSendMessages;
    CStepHost stepHost(host, hold, outcome, task, deviceAtStart);
    switch (settings.kind) {
    case JobKind::Send:
        host.ShowStep(
            QStringLiteral("Sending to %1 on %2").arg(LoggerName(outcome.serialNumber), port));
        // The sent configuration is recorded before the send runs, so it is present in the outcome
        // even when the send fails.
        outcome.sentConfig = cfg;
        break;
    case JobKind::Retrieve:
    case JobKind::Compare:
        host.ShowStep(QStringLiteral("Reading the logger on %1").arg(port));
        break;
    case JobKind::Reset:
        host.ShowStep(
            QStringLiteral("Resetting %1 on %2").arg(LoggerName(outcome.serialNumber), port));
        break;
    }
    // Only a compare gets its own label. An empty label makes RunLoggedTask log the task's own
    // name.
    outcome.taskOutcome = RunStep(
        task, settings.config, stepHost, exchange, log,
        settings.kind == JobKind::Compare ? QStringLiteral("compare") : QString(), outcome.task);
    const TaskOutcome& done = outcome.taskOutcome;
    // Called after every send, not only failed ones, so that deferred messages are never lost.
    // With nothing deferred it does nothing.
    if (settings.kind == JobKind::Send)
        stepHost.SendFailed(done);
    // Held messages are moved into the outcome for the front end whether the send was stopped or
    // failed.
    if (done.result < 0) {
        outcome.stopped = true;
        outcome.heldMessages = std::move(stepHost.held);
        return;
    }
    if (done.result != kResultOk) {
        outcome.heldMessages = std::move(stepHost.held);
        return;
    }
    // A send that ran to its end says what it has to say (unanswered lines).
    for (const auto& [caption, text] : stepHost.held)
        host.ShowError(caption, text);

    // A retrieve and a compare end here. For a compare, the configuration given is checked against
    // what was read.
    if (settings.kind == JobKind::Retrieve || settings.kind == JobKind::Compare) {
        outcome.readConfig = done.config;
        outcome.readReported = done.reported;
        Learn(outcome, done.config);
        if (settings.kind == JobKind::Compare)
            outcome.comparison = CompareConfigs(cfg, done.config, done.reported.get());
        return;
    }
    // Only a send with verify set reads back.
    if (settings.kind != JobKind::Send || !settings.verify)
        return;

    host.ShowStep(QStringLiteral("Reading back to verify"));
    LoggerConfig verifyStart = ReadStartConfig(cfg);
    // The read-back uses the speed the send ended at, not the speed it started with.
    verifyStart.Link.PortSpeed = done.lastSpeed;
    // The verify read shows its messages at once, with the retrieve's texts.
    CStepHost verifyHost(host, false, outcome, LoggerTaskKind::Retrieve, deviceAtStart);
    const TaskOutcome read = RunStep(LoggerTaskKind::Retrieve, verifyStart, verifyHost, exchange,
                                     log, QStringLiteral("verify"), outcome.verify);
    if (read.result < 0) {
        outcome.stopped = true;
        return;
    }
    // A failed verify leaves comparison unset; Succeeded then fails on verify.result.
    if (read.result != kResultOk)
        return;
    outcome.readConfig = read.config;
    outcome.readReported = read.reported;
    Learn(outcome, read.config);
    outcome.comparison = CompareConfigs(cfg, read.config, read.reported.get());
}

} // namespace

// Retrieve and Compare fall through to the Retrieve task after the switch, as does any value
// outside the enum.
LoggerTaskKind TaskOfJob(JobKind kind) {
    switch (kind) {
    case JobKind::Send:
        return LoggerTaskKind::Send;
    case JobKind::Reset:
        return LoggerTaskKind::Default;
    case JobKind::Retrieve:
    case JobKind::Compare:
        break;
    }
    return LoggerTaskKind::Retrieve;
}

uint32_t ActivityBitOfJob(JobKind kind) {
    return ActivityBitOf(TaskOfJob(kind));
}

// A job whose task never ran, because of a wrong logger, a backup error or a declined backup,
// never succeeds.
bool JobOutcome::Succeeded() const {
    if (stopped || !task.ran || task.result != kResultOk)
        return false;
    if (verify.ran && verify.result != kResultOk)
        return false;
    // With no comparison it succeeds. A compare succeeds whatever differences it found. A verified
    // send must read back the same configuration.
    return !comparison || kind == JobKind::Compare || comparison->Same();
}

// Only a send that got past the handshake and did not finish with OK counts, including a stopped
// one (result -1).
bool JobOutcome::PartlyConfigured() const {
    return kind == JobKind::Send && task.ran && task.result != kResultOk &&
           taskOutcome.pastHandshake;
}

// Every field is reset first, so a read starts from factory values and only the link settings are
// taken over.
LoggerConfig ReadStartConfig(const LoggerConfig& cfg) {
    LoggerConfig start;
    ResetToDefaults(start);
    start.Link = cfg.Link;
    return start;
}

JobOutcome RunLoggerJob(const JobSettings& settings, CJobHost& host, CCommandExchange& exchange,
                        CSessionLog* log) {
    JobOutcome outcome;
    outcome.kind = settings.kind;
    // Port and speed come from the configuration's Link and are used by every message about the
    // job.
    outcome.port = settings.config.Link.PortName;
    outcome.speed = settings.config.Link.PortSpeed;
    // What a network port learns of its answer times serves the job's later
    // steps, not the next job.
    exchange.Port().ForgetNetworkTiming();
    {
        CWaitingHost waiting(host, outcome.port);
        // Locals are destroyed in reverse order, so the wait report is removed before the waiting
        // host goes away. Both are gone before the summary and the observer run.
        const CSilenceReport silence(exchange, waiting);
        RunJobSteps(settings, waiting, exchange, log, outcome);
    }
    // The summary line is written only when asked for and when the log is open, and it is flushed
    // at once.
    if (settings.summaryInLog && log && log->IsOpen()) {
        log->Note(JobSummary(outcome));
        log->Flush();
    }
    // The observer sees the finished outcome last, after the log note.
    if (settings.observer)
        settings.observer(outcome);
    return outcome;
}

QString JobFailureCause(const JobFailureFacts& facts) {
    // With no port error, or one on a device that is not a network URL, the cause is the
    // port-based one.
    if (facts.portError == 0 || !LooksLikeNetworkUrl(facts.failedDevice))
        return JobFailureCause(facts.port, facts.speed, facts.result, facts.deviceAtStart);
    QString cause = NetworkFailureCause(facts.portError, facts.failedDevice);
    // The line wording is added only for a closure during a send (linesTotal > 0) and only when
    // the cause ends in a period.
    if (!IsNetworkClosure(facts.portError) || facts.linesTotal <= 0 ||
        !cause.endsWith(QLatin1Char('.')))
        return cause;
    cause.chop(1);
    if (facts.lastLineAcknowledged > 0)
        return cause + QStringLiteral(" after line %1 of %2.")
                           .arg(facts.lastLineAcknowledged)
                           .arg(facts.linesTotal);
    return cause + QStringLiteral(" before the logger took any line.");
}

QString JobFailureCause(const QString& port, const QString& speed, int result,
                        const QString& deviceAtStart) {
    // A blank port is reported whatever the result, because no other cause applies without a port.
    if (port.trimmed().isEmpty())
        return QStringLiteral("No COM port is chosen: pick one in the list.");
    switch (result) {
    case kResultNoResponse:
        return QStringLiteral("Nothing came back from the logger on %1 at %2 bit/s. Is the cable "
                              "in, and is the logger set to this bit rate?")
            .arg(port, speed);
    case kResultNotExpected:
        return QStringLiteral("The logger on %1 answered, but not as expected: a wrong bit rate "
                              "garbles what it sends.")
            .arg(port);
    // A port failure gets a cause only when a device was known at start and is missing now;
    // otherwise it returns empty.
    case kResultPortFailure: {
        if (deviceAtStart.isEmpty() || QFileInfo::exists(deviceAtStart))
            return {};
        return QStringLiteral("%1 (%2) was unplugged during the task.")
            .arg(port, QDir::toNativeSeparators(deviceAtStart));
    }
    default:
        return {};
    }
}

QString JobFailureReason(const JobOutcome& outcome) {
    // The first held error message wins, with its cause line, over the result's bare text.
    for (const auto& [caption, text] : outcome.heldMessages)
        if (caption == QLatin1String(kErrorCaption))
            return text;
    // When the task never ran, the backup step's result is read, with the retrieve's message
    // texts.
    const JobStep& step = outcome.task.ran ? outcome.task : outcome.backup;
    return TaskResultMessage(outcome.task.ran ? TaskOfJob(outcome.kind) : LoggerTaskKind::Retrieve,
                             step.result);
}

QString SendFailureText(const JobOutcome& outcome) {
    const TaskOutcome& t = outcome.taskOutcome;
    const QString port = outcome.port.isEmpty() ? QStringLiteral("no port") : outcome.port;
    QStringList lines;
    // A stopped send says "was stopped"; any other end says "failed".
    const QString verb = outcome.stopped ? QStringLiteral("was stopped") : QStringLiteral("failed");
    if (t.lastLineAcknowledged > 0)
        lines << QStringLiteral("The send %1 on %2 after line %3 of %4.")
                     .arg(verb, port)
                     .arg(t.lastLineAcknowledged)
                     .arg(t.linesTotal);
    else
        lines
            << QStringLiteral("The send %1 on %2 before the logger took any line.").arg(verb, port);
    // A stopped send gives no reason line.
    if (!outcome.stopped) {
        const QString reason = JobFailureReason(outcome);
        if (!reason.isEmpty())
            lines << reason;
    }
    // A stopped send counts as partly configured when it got past the handshake, as
    // PartlyConfigured does for a failed one.
    lines << (outcome.PartlyConfigured() || (outcome.stopped && t.pastHandshake)
                  ? QStringLiteral("The logger is now partly configured: send the configuration "
                                   "again before the logger is used.")
                  : QStringLiteral("The logger was left as it was."));
    // A backup file is named in preference to the keeper's place.
    if (!outcome.backupPath.isEmpty())
        lines << QStringLiteral("Its configuration before the send was backed up to %1.")
                     .arg(QDir::toNativeSeparators(outcome.backupPath));
    else if (!outcome.backupKeptIn.isEmpty())
        lines << QStringLiteral("Its configuration before the send was kept in %1.")
                     .arg(outcome.backupKeptIn);
    return lines.join(QLatin1Char('\n'));
}

QString JobSummary(const JobOutcome& outcome) {
    const QString& port = outcome.port;
    const QString logger = LoggerName(outcome.serialNumber);
    // The checks run in order, so a backup error wins over every later case.
    if (!outcome.backupError.isEmpty())
        return QStringLiteral("The backup could not be written; the logger on %1 was left as it "
                              "was.")
            .arg(port);
    if (!outcome.task.ran)
        return outcome.stopped
                   ? QStringLiteral("Stopped on %1; the logger was left as it was.").arg(port)
                   : QStringLiteral("No backup could be read; the logger on %1 was "
                                    "left as it was.")
                         .arg(port);
    // A failed or stopped send is summed up by the first line of its full failure text.
    if (outcome.kind == JobKind::Send && (outcome.stopped || outcome.task.result != kResultOk))
        return SendFailureText(outcome).section(QLatin1Char('\n'), 0, 0);
    if (outcome.stopped)
        return QStringLiteral("Stopped on %1.").arg(port);
    // With no port, JobFailureCause gives the "No COM port is chosen" text. Otherwise the reason's
    // first line gets the port: "No Response from Datalogger on COM7.".
    if (outcome.task.result != kResultOk)
        return port.isEmpty()
                   ? JobFailureCause(port, outcome.speed, outcome.task.result, QString())
                   : QStringLiteral("%1 on %2.")
                         .arg(JobFailureReason(outcome).section(QLatin1Char('\n'), 0, 0), port);
    switch (outcome.kind) {
    case JobKind::Retrieve:
        return QStringLiteral("Retrieved the configuration of %1 from %2.").arg(logger, port);
    case JobKind::Reset:
        return QStringLiteral("Logger on %1 reset to its factory configuration.").arg(port);
    case JobKind::Compare: {
        // A compare without a comparison reads as "no difference".
        const qsizetype n =
            outcome.comparison ? qsizetype(outcome.comparison->differences.size()) : 0;
        return QStringLiteral("Compared with %1 on %2: %3.")
            .arg(logger, port,
                 n == 0   ? QStringLiteral("no difference")
                 : n == 1 ? QStringLiteral("1 difference")
                          : QStringLiteral("%1 differences").arg(n));
    }
    case JobKind::Send:
        break;
    }
    QString text = QStringLiteral("Sent the configuration to %1 on %2.").arg(logger, port);
    // A failed read-back is reported before any comparison. A send without verify adds nothing.
    if (outcome.verify.ran && outcome.verify.result != kResultOk)
        text += QStringLiteral(" It could not be read back to verify it.");
    else if (outcome.comparison)
        text += outcome.comparison->Same()
                    ? QStringLiteral(" The logger holds it.")
                    : QStringLiteral(" The logger holds something else than was sent.");
    return text;
}

} // namespace corvina
