/*
 * Resets the logger to its factory configuration. A new configuration on the given port goes to a
 * Reset job, with the backup read that --backup asks for.
 */
#include "resetcommand.h"

#include "loggercommand.h"

namespace corvina {

const CommandSpec kResetCommand = {"reset", "--port COMn [--speed BPS] [--backup DIR]",
                                   "reset the logger to its factory configuration\n"};

int Reset(const QStringList& args) {
    CCommandLine line(kResetCommand);
    AddLoggerOptions(line, kBackupOption);
    if (const auto done = line.Parse(args))
        return *done;
    if (!line.Positional().isEmpty())
        return line.UsageError(QStringLiteral("reset takes no file"));
    LoggerOptions options;
    if (const auto done = ReadLoggerOptions(line, options))
        return *done;
    LoggerConfig cfg;
    NewConfiguration(cfg, options);
    const JobOutcome outcome = RunJob(LoggerJob(JobKind::Reset, cfg, options), options);
    // A backup that failed stops the command with the backup's own status before the task's result
    // is looked at.
    if (const int backup = BackupStatus(outcome); backup != kExitOk)
        return backup;
    return outcome.task.result;
}

} // namespace corvina
