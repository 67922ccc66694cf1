// What the logger commands (send, restore, retrieve, reset, diff with a
// port) share: their options read into one record with the session log
// opened, a job run as the program runs it, and the send workflow that send
// and restore both run.
#pragma once

#include "commandline.h"
#include "historycommand.h"
#include "loggerconfig.h"
#include "loggerjob.h"
#include "sessionlog.h"

#include <memory>

namespace corvina {

struct LoggerOptions {
    LinkArguments link;
    bool setTime = false;
    bool info = false;
    bool verify = false;
    bool showSecrets = false;
    QString backupDir; // empty: no backup
    std::shared_ptr<CSessionLog> log;
    HistoryChoice history;
};

// The logger commands' own flags, taken where a command adds them.
enum LoggerFlag : unsigned {
    kSetTimeFlag = 1,
    kVerifyFlag = 2,
    kBackupOption = 4,
    kShowSecretsFlag = 8,
};

// Adds the link options (--port, --speed, --log), the history options and
// the flags asked for.
void AddLoggerOptions(CCommandLine& line, unsigned flags);

// Reads what AddLoggerOptions added and opens the --log file. A value when
// the command is done: the usage status after a usage error, kExitCantCreate
// when the log cannot be opened. cantCreate replaces kExitCantCreate (diff
// exits 2 for every trouble).
std::optional<int> ReadLoggerOptions(const CCommandLine& line, LoggerOptions& options,
                                     int cantCreate = kExitCantCreate);

// Runs a job as the program does, holding the port's lease while it runs.
// With --log, the job's transcript is appended to the log. What the job
// learned goes to the station history (not with --no-history); restore
// names the send a restore.
JobOutcome RunJob(JobSettings settings, const LoggerOptions& options, bool restore = false);

// The job's settings for cfg on the options' port, with --set-time,
// --backup and --verify as given.
JobSettings LoggerJob(JobKind kind, const LoggerConfig& cfg, const LoggerOptions& options);

// A new configuration on the options' port.
void NewConfiguration(LoggerConfig& cfg, const LoggerOptions& options);

// What the backup step says, and the status to exit with when it kept the
// task from running: the read's, or kExitCantCreate for a copy that could
// not be written. kExitOk to go on.
int BackupStatus(const JobOutcome& outcome);

// Fields the logger did not report are not differences; the user still
// hears of them, apart from the differences.
void ReportNotReported(const ConfigComparison& comparison);

// Sends cfg with the options of send: the backup read, the send and the
// verify read as one job, recorded in the history. A restore names the
// logger it is meant for in restoreOf and reads its backup also without
// --backup. Returns the exit status.
int SendConfiguration(const LoggerConfig& cfg, const LoggerOptions& options,
                      const QString& restoreOf = {});

} // namespace corvina
