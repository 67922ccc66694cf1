/*
 * Runs a whole job on a logger: an optional backup read before a send or reset, then the job's
 * main task, then for a send an optional read-back that is compared with what was sent.
 * RunJobSteps fills one JobOutcome as it goes, records each task as a JobStep, and returns early
 * on a stop (a negative result) or a failure. RunLoggerJob then writes a summary to the session
 * log and hands the outcome to the observer. The text functions build summaries and failure
 * messages from the fields that RunJobSteps set.
 */
#include "loggerjob.h"

#include "activity.h"
#include "configbackup.h"
#include "sessionlog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace corvina {

namespace {

// Forwards a task's calls to the job's host, turns send lines into steps and
// holds the send's messages back when asked to.
class CStepHost : public CTaskHost {
public:
    CStepHost(CJobHost& host, bool hold) : m_Host(host), m_bHold(hold) {}

    void SetProgress(int percent) override { m_Host.SetProgress(percent); }
    QDateTime LocalTime() override { return m_Host.LocalTime(); }
    void ShowError(const QString& caption, const QString& text) override {
        if (m_bHold)
            held.emplace_back(caption, text);
        else
            m_Host.ShowError(caption, text);
        // The first error-captioned text is recorded whether the message was held or shown.
        if (caption == QLatin1String(kErrorCaption) && firstError.isEmpty())
            firstError = text;
    }
    void ShowLine(int line, int total) override {
        m_Host.ShowStep(QStringLiteral("Sending line %1 of %2").arg(line).arg(total));
    }

    std::vector<std::pair<QString, QString>> held;
    QString firstError;

private:
    CJobHost& m_Host;
    bool m_bHold;
};

QString LoggerName(const QString& sn) {
    return sn.isEmpty() ? QStringLiteral("the logger") : QStringLiteral("logger %1").arg(sn);
}

void Learn(JobOutcome& outcome, const LoggerConfig& read) {
    const SystemSettings& sys = read.System;
    // Only non-empty fields overwrite earlier values, so a serial number learned from the backup
    // survives a later read that lacks one.
    if (!sys.SN.isEmpty())
        outcome.serialNumber = sys.SN;
    if (!sys.Version.isEmpty())
        outcome.firmware = sys.Version.startsWith(QLatin1String("Version"))
                               ? sys.Version.mid(7).trimmed()
                               : sys.Version;
    // The clock text is built only when a day and an hour were read. The other parts are inserted
    // as they are, even when empty.
    if (!sys.DateDay.isEmpty() && !sys.TimeHour.isEmpty())
        outcome.loggerClock = QStringLiteral("%1.%2.%3 %4:%5:%6")
                                  .arg(sys.DateDay, sys.DateMonth, sys.DateYear, sys.TimeHour,
                                       sys.TimeMinute, sys.TimeSecond);
}

// Runs one task of the job as a step and notes its result there.
TaskOutcome RunStep(LoggerTaskKind task, const LoggerConfig& start, CTaskHost& host,
                    CCommandExchange& exchange, CSessionLog* log, const QString& label,
                    JobStep& step) {
    // ran is set before the task, so the step counts as attempted whatever its result.
    step.ran = true;
    TaskOutcome outcome = RunLoggedTask(task, start, host, exchange, log, label);
    step.result = outcome.result;
    return outcome;
}

void RunJobSteps(const JobSettings& settings, CJobHost& host, CCommandExchange& exchange,
                 CSessionLog* log, JobOutcome& outcome) {
    const LoggerConfig& cfg = settings.config;
    const QString& port = outcome.port;
    // Only jobs that overwrite the logger's configuration can get a backup.
    const bool overwrites = settings.kind == JobKind::Send || settings.kind == JobKind::Reset;

    if (overwrites && settings.backup) {
        // The time taken before the read, not after it, names the backup file.
        const QDateTime startedAt = QDateTime::currentDateTime();
        host.ShowStep(QStringLiteral("Backing up the logger on %1").arg(port));
        const TaskOutcome read = RunStep(LoggerTaskKind::Retrieve, ReadStartConfig(cfg), host,
                                         exchange, log, QStringLiteral("backup"), outcome.backup);
        // A negative result means the job was stopped, so nothing more runs.
        if (read.result < 0) {
            outcome.stopped = true;
            return;
        }
        if (read.result == kResultOk) {
            Learn(outcome, read.config);
            outcome.backupConfig = read.config;
            const QString path =
                BackupFilePath(settings.backupRoot, read.config.System.SN, startedAt,
                               settings.kind == JobKind::Send ? BackupReason::BeforeSend
                                                              : BackupReason::BeforeReset);
            QString error;
            // A backup that cannot be written ends the job before the logger is changed.
            // JobSummary reports backupError ahead of everything else.
            if (!WriteBackup(read.config, path, &error)) {
                outcome.backupError = error;
                return;
            }
            outcome.backupPath = path;
            // Pruning happens in the directory the new file went to, and only when a limit is set.
            if (settings.backupsKept > 0)
                PruneBackups(QFileInfo(path).absolutePath(), settings.backupsKept);
        } else if (!host.ContinueWithoutBackup(settings.kind)) {
            return;
        } else {
            outcome.withoutBackup = true;
        }
    }

    const LoggerTaskKind task = TaskOfJob(settings.kind);
    // Messages are held only for a send, and only when the settings ask for it; other jobs show
    // them at once.
    const bool hold = settings.kind == JobKind::Send && settings.holdFailedSendMessages;
    CStepHost stepHost(host, hold);
    switch (settings.kind) {
    case JobKind::Send:
        host.ShowStep(
            QStringLiteral("Sending to %1 on %2").arg(LoggerName(outcome.serialNumber), port));
        // sentConfig is recorded before the task runs, so a failed send still shows what was
        // attempted.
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
    // Only a compare gives its log entry a label; the other main tasks pass an empty one.
    outcome.taskOutcome = RunStep(
        task, settings.config, stepHost, exchange, log,
        settings.kind == JobKind::Compare ? QStringLiteral("compare") : QString(), outcome.task);
    const TaskOutcome& done = outcome.taskOutcome;
    // On a stop or failure the held messages go to the outcome unshown. JobFailureReason looks
    // there for the first error.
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

    if (settings.kind == JobKind::Retrieve || settings.kind == JobKind::Compare) {
        outcome.readConfig = done.config;
        outcome.readReported = done.reported;
        Learn(outcome, done.config);
        if (settings.kind == JobKind::Compare)
            outcome.comparison = CompareConfigs(cfg, done.config, done.reported.get());
        return;
    }
    // Only a successful send that asked for verification goes on to the read-back.
    if (settings.kind != JobKind::Send || !settings.verify)
        return;

    host.ShowStep(QStringLiteral("Reading back to verify"));
    LoggerConfig verifyStart = ReadStartConfig(cfg);
    // The read-back opens at the speed the send ended at (lastSpeed), not at the configured one.
    verifyStart.Link.PortSpeed = done.lastSpeed;
    const TaskOutcome read = RunStep(LoggerTaskKind::Retrieve, verifyStart, host, exchange, log,
                                     QStringLiteral("verify"), outcome.verify);
    if (read.result < 0) {
        outcome.stopped = true;
        return;
    }
    if (read.result != kResultOk)
        return;
    outcome.readConfig = read.config;
    outcome.readReported = read.reported;
    Learn(outcome, read.config);
    outcome.comparison = CompareConfigs(cfg, read.config, read.reported.get());
}

} // namespace

LoggerTaskKind TaskOfJob(JobKind kind) {
    switch (kind) {
    case JobKind::Send:
        return LoggerTaskKind::Send;
    case JobKind::Reset:
        return LoggerTaskKind::Default;
    case JobKind::Retrieve:
    case JobKind::Compare:
        // Retrieve and Compare leave the switch and map to a retrieve, as does any value the
        // switch does not name.
        break;
    }
    return LoggerTaskKind::Retrieve;
}

uint32_t ActivityBitOfJob(JobKind kind) {
    return ActivityBitOf(TaskOfJob(kind));
}

bool JobOutcome::Succeeded() const {
    // A job succeeds only when it was not stopped, its main task ran and succeeded, and any
    // read-back succeeded. A comparison, if one was made, must also match, except for a compare,
    // whose differences are its result.
    if (stopped || !task.ran || task.result != kResultOk)
        return false;
    if (verify.ran && verify.result != kResultOk)
        return false;
    return !comparison || kind == JobKind::Compare || comparison->Same();
}

bool JobOutcome::PartlyConfigured() const {
    // A send that failed after the handshake may have left the logger with only some of its lines
    // applied.
    return kind == JobKind::Send && task.ran && task.result != kResultOk &&
           taskOutcome.pastHandshake;
}

LoggerConfig ReadStartConfig(const LoggerConfig& cfg) {
    LoggerConfig start;
    // Everything except the link settings starts from defaults, so only the port settings come
    // from the job.
    ResetToDefaults(start);
    start.Link = cfg.Link;
    return start;
}

JobOutcome RunLoggerJob(const JobSettings& settings, CJobHost& host, CCommandExchange& exchange,
                        CSessionLog* log) {
    JobOutcome outcome;
    outcome.kind = settings.kind;
    outcome.port = settings.config.Link.PortName;
    outcome.speed = settings.config.Link.PortSpeed;
    RunJobSteps(settings, host, exchange, log, outcome);
    // The summary is written only when it is asked for and the log is open.
    if (settings.summaryInLog && log && log->IsOpen()) {
        log->Note(JobSummary(outcome));
        log->Flush();
    }
    if (settings.observer)
        settings.observer(outcome);
    return outcome;
}

QString JobFailureReason(const JobOutcome& outcome) {
    // A held error-captioned message is used in place of the generic result text.
    for (const auto& [caption, text] : outcome.heldMessages)
        if (caption == QLatin1String(kErrorCaption))
            return text;
    // When the main task never ran, the failure belongs to the backup read and is reported as a
    // retrieve.
    const JobStep& step = outcome.task.ran ? outcome.task : outcome.backup;
    return TaskResultMessage(outcome.task.ran ? TaskOfJob(outcome.kind) : LoggerTaskKind::Retrieve,
                             step.result);
}

QString SendFailureText(const JobOutcome& outcome) {
    const TaskOutcome& t = outcome.taskOutcome;
    const QString port = outcome.port.isEmpty() ? QStringLiteral("no port") : outcome.port;
    QStringList lines;
    const QString verb = outcome.stopped ? QStringLiteral("was stopped") : QStringLiteral("failed");
    if (t.lastLineAcknowledged > 0)
        lines << QStringLiteral("The send %1 on %2 after line %3 of %4.")
                     .arg(verb, port)
                     .arg(t.lastLineAcknowledged)
                     .arg(t.linesTotal);
    else
        lines
            << QStringLiteral("The send %1 on %2 before the logger took any line.").arg(verb, port);
    // A stopped send gets no reason line.
    if (!outcome.stopped) {
        const QString reason = JobFailureReason(outcome);
        if (!reason.isEmpty())
            lines << reason;
    }
    // A stop that came after the handshake also counts as partly configured, although
    // PartlyConfigured covers only failures.
    lines << (outcome.PartlyConfigured() || (outcome.stopped && t.pastHandshake)
                  ? QStringLiteral("The logger is now partly configured: send the configuration "
                                   "again before the logger is used.")
                  : QStringLiteral("The logger was left as it was."));
    if (!outcome.backupPath.isEmpty())
        lines << QStringLiteral("Its configuration before the send was backed up to %1.")
                     .arg(QDir::toNativeSeparators(outcome.backupPath));
    return lines.join(QLatin1Char('\n'));
}

QString JobSummary(const JobOutcome& outcome) {
    const QString& port = outcome.port;
    const QString logger = LoggerName(outcome.serialNumber);
    // The checks run in order: a backup write failure first, then a main task that never ran, then
    // send failures, stops and other failures, and only then success texts.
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
    if (outcome.kind == JobKind::Send && (outcome.stopped || outcome.task.result != kResultOk))
        return SendFailureText(outcome).section(QLatin1Char('\n'), 0, 0);
    if (outcome.stopped)
        return QStringLiteral("Stopped on %1.").arg(port);
    if (outcome.task.result != kResultOk)
        return QStringLiteral("%1 on %2.").arg(JobFailureReason(outcome), port);
    switch (outcome.kind) {
    case JobKind::Retrieve:
        return QStringLiteral("Retrieved the configuration of %1 from %2.").arg(logger, port);
    case JobKind::Reset:
        return QStringLiteral("Logger on %1 reset to its factory configuration.").arg(port);
    case JobKind::Compare: {
        // Example: three differences give "Compared with logger 1234 on COM7: 3 differences."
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
    // A failed read-back is reported in place of a comparison, since a failed read-back never
    // produces one.
    if (outcome.verify.ran && outcome.verify.result != kResultOk)
        text += QStringLiteral(" It could not be read back to verify it.");
    else if (outcome.comparison)
        text += outcome.comparison->Same()
                    ? QStringLiteral(" The logger holds it.")
                    : QStringLiteral(" The logger holds something else than was sent.");
    return text;
}

} // namespace corvina
