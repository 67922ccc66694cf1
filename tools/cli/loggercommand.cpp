/*
 * Shares option handling and job running among the commands that talk to a logger. A command
 * registers its options with AddLoggerOptions, parses them, then calls ReadLoggerOptions to fill
 * LoggerOptions and open the session log. LoggerJob or NewConfiguration copy the port, speed and
 * clock choice into a configuration. RunJob runs the job within a port lease and records it in the
 * history. BackupStatus and SendConfiguration turn the outcome into messages on standard error and
 * an exit status.
 */
#include "loggercommand.h"

#include "activity.h"
#include "cliconsole.h"
#include "configcompare.h"
#include "jobfacts.h"
#include "portlease.h"
#include "roundtripcheck.h"
#include "tessarsetupdoc.h"

#include <cstdio>

namespace corvina {

void AddLoggerOptions(CCommandLine& line, unsigned flags) {
    line.AddLinkOptions();
    // Each flag bit adds one option, so a command offers only the options it asks for; link and
    // history options are always added.
    if (flags & kSetTimeFlag)
        line.AddFlag(QStringLiteral("set-time"),
                     QStringLiteral("also set the logger's clock to this PC's"));
    if (flags & kVerifyFlag)
        line.AddFlag(QStringLiteral("verify"),
                     QStringLiteral("read the configuration back afterwards and exit with 4 when "
                                    "the logger holds something else (the differing fields on "
                                    "stderr)"));
    if (flags & kShowSecretsFlag)
        line.AddFlag(QStringLiteral("show-secrets"),
                     QStringLiteral("show the SIM PIN and the passwords among the differences "
                                    "instead of \u2022\u2022\u2022\u2022"));
    if (flags & kBackupOption)
        line.AddValue(QStringLiteral("backup"), QStringLiteral("DIR"),
                      QStringLiteral("first save the logger's configuration as "
                                     "DIR/<SN>/<yyyymmdd-hhmmss>-before-TASK.txt; the task does "
                                     "not start when that fails"),
                      QStringLiteral("--backup needs a folder"), true);
    line.AddHistoryOptions();
}

std::optional<int> ReadLoggerOptions(const CCommandLine& line, LoggerOptions& options,
                                     int cantCreate) {
    QString problem;
    // The history is checked before the link, so when both are wrong only the history problem is
    // reported.
    const std::optional<HistoryChoice> history = line.History(&problem);
    if (!history)
        return line.UsageError(problem);
    const std::optional<LinkArguments> link = line.Link(&problem);
    if (!link)
        return line.UsageError(problem);
    options.history = *history;
    options.link = *link;
    options.setTime = line.IsSet(QStringLiteral("set-time"));
    options.verify = line.IsSet(QStringLiteral("verify"));
    options.showSecrets = line.IsSet(QStringLiteral("show-secrets"));
    options.backupDir = line.Value(QStringLiteral("backup"));
    // Without a log file the options are complete; nullopt tells the caller to go on, while any
    // number is an exit status.
    if (link->logFile.isEmpty())
        return std::nullopt;
    options.log = std::make_shared<CSessionLog>();
    QString error;
    if (!options.log->Open(link->logFile, &error)) {
        Say(error);
        // The caller chooses the status returned when the log cannot be opened.
        return cantCreate;
    }
    return std::nullopt;
}

JobOutcome RunJob(JobSettings settings, const LoggerOptions& options, bool restore) {
    // The lease lives until the function returns, so the job and its history records both run
    // within the lease's lifetime.
    std::optional<CPortLease> lease = CPortLease::Take(ActivityBitOfJob(settings.kind));
    CConsoleTaskHost host;
    CCommandExchange exchange(theSerialPort);
    JobOutcome outcome = RunLoggerJob(settings, host, exchange, options.log.get());
    // Each fact derived from the outcome is recorded in the history chosen by the history options,
    // with restore passed through.
    for (const JobFacts& facts : FactsOfJobOutcome(outcome, restore))
        RecordJob(options.history, facts);
    return outcome;
}

void NewConfiguration(LoggerConfig& cfg, const LoggerOptions& options) {
    CTessarSetupDoc doc(cfg);
    // OnNewDocument resets cfg to a new configuration's values before the port, speed and clock
    // choice are applied.
    doc.OnNewDocument();
    cfg.Link.PortName = options.link.port;
    cfg.Link.PortSpeed = options.link.speed;
    cfg.Link.SetSystemTime = options.setTime ? 1 : 0;
}

JobSettings LoggerJob(JobKind kind, const LoggerConfig& cfg, const LoggerOptions& options) {
    JobSettings settings;
    settings.kind = kind;
    settings.config = cfg;
    settings.config.Link.PortName = options.link.port;
    settings.config.Link.PortSpeed = options.link.speed;
    settings.config.Link.SetSystemTime = options.setTime ? 1 : 0;
    // A backup is requested exactly when --backup named a folder.
    settings.backup = !options.backupDir.isEmpty();
    settings.backupRoot = options.backupDir;
    settings.verify = options.verify;
    return settings;
}

int BackupStatus(const JobOutcome& outcome) {
    // These cases are checked in order: a backup that could not be saved, then a failed read for
    // it, then the saved path; the first that applies decides the result.
    if (!outcome.backupError.isEmpty()) {
        Say(outcome.backupError + QStringLiteral(" Nothing was changed."));
        return kExitCantCreate;
    }
    if (outcome.backup.ran && outcome.backup.result != kResultOk) {
        // A result that is not positive is returned without this message.
        if (outcome.backup.result > 0)
            Say(QStringLiteral("the logger's configuration could not be read for the backup; "
                               "nothing was changed"));
        return outcome.backup.result;
    }
    if (!outcome.backupPath.isEmpty())
        Say(QStringLiteral("backup of the logger's configuration: %1").arg(outcome.backupPath));
    return kExitOk;
}

void ReportNotReported(const ConfigComparison& comparison) {
    for (const FieldName& f : comparison.notReported)
        Say(QStringLiteral("not reported by the logger: %1").arg(FieldLabel(f)));
}

int SendConfiguration(const LoggerConfig& cfg, const LoggerOptions& options,
                      const QString& restoreOf) {
    JobSettings settings = LoggerJob(JobKind::Send, cfg, options);
    // The configuration is checked before the job runs, so a problem found here means nothing
    // reached the logger.
    if (const auto problem = CheckRoundTrip(settings.config)) {
        Say(problem->message + QStringLiteral(". Nothing was sent."));
        return kExitNoInput;
    }
    const bool restore = !restoreOf.isEmpty();
    if (restore) {
        // A restore always takes a backup and runs only on the logger with the expected serial
        // number.
        settings.backup = true;
        settings.requiredSerialNumber = restoreOf;
        // Without --backup the history is the only copy of what the logger
        // holds: it is kept there before anything is sent.
        if (options.backupDir.isEmpty())
            settings.backupKeeper = HistoryBackupKeeperOf(options.history, JobKind::Send);
    }
    // This is read before settings is moved into RunJob.
    const bool historyKeepsBackup = static_cast<bool>(settings.backupKeeper);
    const JobOutcome outcome = RunJob(std::move(settings), options, restore);
    if (outcome.wrongLogger) {
        Say(QStringLiteral("the logger on %1 is %2, not %3; nothing was sent")
                .arg(options.link.port, outcome.serialNumber, restoreOf));
        return kExitNotExpected;
    }
    if (const int backup = BackupStatus(outcome); backup != kExitOk) {
        if (historyKeepsBackup && !outcome.backupError.isEmpty())
            Say(QStringLiteral("--backup DIR keeps the backup as a file instead"));
        return backup;
    }
    const TaskOutcome& sent = outcome.taskOutcome;
    if (sent.result != kResultOk) {
        // Where the send stopped and what the logger holds now.
        if (sent.pastHandshake) {
            // Only the first line and the lines from the third on are printed; the second is
            // skipped.
            const QStringList lines = SendFailureText(outcome).split(QLatin1Char('\n'));
            Say(lines.first());
            for (const QString& line : lines.mid(2))
                Say(line);
        }
        return sent.result;
    }
    // A send that succeeded with some commands unanswered exits kExitUnanswered, although a failed
    // verify below can replace that status.
    const int sendStatus = sent.noResponseList.isEmpty() ? kExitOk : kExitUnanswered;
    if (!outcome.verify.ran)
        return sendStatus;
    if (outcome.verify.result != kResultOk) {
        Say(QStringLiteral("the send went through, but the configuration could not be read back "
                           "to verify it"));
        return outcome.verify.result;
    }
    // This code needs a comparison whenever verify ran and succeeded.
    const ConfigComparison& comparison = *outcome.comparison;
    ReportNotReported(comparison);
    if (comparison.Same())
        return sendStatus;
    Say(QStringLiteral("the logger holds something else than was sent:"));
    for (const FieldDifference& d : comparison.differences)
        std::fprintf(stderr, "%s\n", qPrintable(DifferenceLine(d, options.showSecrets)));
    return kExitNotVerified;
}

} // namespace corvina
