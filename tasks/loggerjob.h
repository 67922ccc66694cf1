// One logger job from start to end, the same for the program and the tool:
// an optional backup read (send and reset), the task itself, an optional
// read-back that verifies a send, and for a compare the comparison of what
// the logger holds with a configuration. The job returns one outcome record;
// every message about the job is built from it.
//
// Contract:
//   - RunLoggerJob runs synchronously on the calling thread (the tool calls it
//     directly, CJobRunner on a worker thread) and talks to the user only
//     through the CJobHost.
//   - The caller holds the port's lease (CPortLease) for the whole job.
//   - Backup: the logger's configuration is read as a retrieve reads it, into
//     a new configuration, and handed to the backup keeper when there is one
//     (the station history); a keeper that declines, or none, leaves it to
//     WriteBackup under backupRoot (which prunes the folder). When the read
//     fails the host is asked whether to go on without a backup; when the
//     copy cannot be kept or written nothing else reaches the logger.
//   - Verify: only after a send that ran to its end (result 0, unanswered
//     lines allowed), at the speed of the send's last phase. A send that
//     failed or was stopped is never read back.
//   - A job stopped through the exchange's abandon flag ends with stopped set
//     and shows no further message.
//   - While the logger leaves a command unanswered for a second or more, the
//     host's step reads "Waiting for the logger on COM7: no answer for 3 s"
//     (counting up, see CAnswerWait); the step before comes back once the
//     logger answers.
//   - The observer, when set, is called with the outcome at the very end, on
//     the job's own thread (a station history hooks in here).
#pragma once

#include "configcompare.h"
#include "loggertasks.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace corvina {

class CSessionLog;

enum class JobKind { Send, Retrieve, Reset, Compare };

// The task a job of this kind runs (a compare runs a retrieve).
LoggerTaskKind TaskOfJob(JobKind kind);
// The ActivityFlags bit a job of this kind holds its lease with.
uint32_t ActivityBitOfJob(JobKind kind);

struct JobStep {
    bool ran = false;
    int result = kResultOk; // TaskResultCode, -1 when stopped
};

struct JobOutcome;

// What a backup keeper made of the backup read.
struct BackupKept {
    enum class Status {
        Kept,     // where says where it is kept
        Failed,   // error says why; the file is written where the job has a
                  // backups folder, else the task does not start
        Declined, // not for the keeper (no serial number): the file is written
    };
    Status status = Status::Declined;
    QString where; // Kept: "the station history (version 1a2b3c4)"
    QString error; // Failed
};

// What the job needs from its front end beyond a task's host. Every call
// comes from the job's thread.
class CJobHost : public CTaskHost {
public:
    // What the job does now, in words for the user ("Sending line 37 of 176").
    virtual void ShowStep(const QString& text) { (void)text; }
    // The backup read failed: true to run the task without a backup.
    virtual bool ContinueWithoutBackup(JobKind kind) {
        (void)kind;
        return false;
    }
};

struct JobSettings {
    JobKind kind = JobKind::Retrieve;
    // Send: the configuration sent. Retrieve and reset: the configuration the
    // task starts from. Compare: the configuration compared with the logger's
    // (the read starts from it). Its Link names the port and the speed.
    LoggerConfig config;
    bool backup = false; // send and reset only
    // Where the backup read is kept as a file; empty: it is only read (and
    // handed to the observer and the outcome).
    QString backupRoot;
    int backupsKept = 0; // 0: the backups' own default
    // Keeps the backup read before the task starts, in place of the file
    // (called on the job's thread with the read and the job's port).
    std::function<BackupKept(const LoggerConfig& read, const QString& port)> backupKeeper;
    // When set, the backup read must find this logger (compared as folder
    // names): another one ends the job before anything is sent, wrongLogger
    // set.
    QString requiredSerialNumber;
    bool verify = false; // send only
    // Send: keep the task's own messages in the outcome (heldMessages) instead
    // of showing them when the send failed or was stopped, so that the front
    // end says it all in one message. A send that ran to its end shows them.
    bool holdFailedSendMessages = false;
    // Ends the session log's transcript with the job's summary line.
    bool summaryInLog = false;
    // Called with the finished job's outcome on the job's thread.
    std::function<void(const JobOutcome&)> observer;
};

struct JobOutcome {
    JobKind kind = JobKind::Retrieve;
    QString port;
    QString speed;
    JobStep backup;
    JobStep task;
    JobStep verify;
    bool stopped = false;

    // Backup: where the copy went, or why it could not be written; true when
    // the user went on after a failed backup read.
    QString backupPath;
    QString backupKeptIn; // where the backup keeper kept it, see BackupKept
    // The keeper failed and the file took the backup: the keeper's error and
    // the file's path, in words for the user.
    QString backupKeeperWarning;
    QString backupError;
    bool withoutBackup = false;
    bool wrongLogger = false; // see JobSettings::requiredSerialNumber
    std::optional<LoggerConfig> backupConfig;

    // The task's own outcome (send: lines counted, unanswered lines, the speed
    // from now on; retrieve and reset: what was read).
    TaskOutcome taskOutcome;
    std::optional<LoggerConfig> sentConfig;
    // The configuration read by a retrieve, compare or verify, and which of its
    // fields the logger's answers named.
    std::optional<LoggerConfig> readConfig;
    std::shared_ptr<const CReportedFields> readReported;
    // Verify and compare: the sent (compared) configuration against the read.
    std::optional<ConfigComparison> comparison;

    // What the job learned of the logger, empty where nothing was read.
    QString serialNumber;
    QString firmware;
    QString loggerClock; // "dd.mm.yyyy hh:mm:ss" as the logger reported it

    // Messages of the send held back (caption, text), see JobSettings.
    std::vector<std::pair<QString, QString>> heldMessages;

    // True when every step that ran succeeded and the task ran.
    bool Succeeded() const;
    // A send that stopped or failed after the logger had taken lines.
    bool PartlyConfigured() const;
};

JobOutcome RunLoggerJob(const JobSettings& settings, CJobHost& host, CCommandExchange& exchange,
                        CSessionLog* log = nullptr);

// The new configuration a backup or verify read starts from: the factory
// values with cfg's link settings.
LoggerConfig ReadStartConfig(const LoggerConfig& cfg);

// One line for the status bar and the session log: what the job did
// ("Retrieved the configuration of logger 12340612 from COM7.", "Logger on
// COM7 reset to its factory configuration.") or where it stopped.
QString JobSummary(const JobOutcome& outcome);

// The one message of a send that failed or was stopped: on which port after
// which line, the reason, what the logger holds now and where its
// configuration before the send was backed up.
QString SendFailureText(const JobOutcome& outcome);

// What the job knows of a failed step.
struct JobFailureFacts {
    QString port;
    QString speed;
    int result = kResultOk; // the step's result
    // The device behind the port when the job started, empty when there was
    // none (a device gone since was unplugged).
    QString deviceAtStart;
    // The port failure that ended the step: its error code and its device
    // (a URL for a network port); 0 and empty when none.
    uint32_t portError = 0;
    QString failedDevice;
    // A send: the last line the logger acknowledged (0: none) of how many;
    // linesTotal is 0 for the other steps.
    int lastLineAcknowledged = 0;
    int linesTotal = 0;
};

// The second line of a failed step's message: what the program knows of the
// cause, empty when it knows nothing more. A network port names the device
// server and what went wrong there; a send whose connection the server closed
// also says after which line ("The device server at 10.0.0.5:4001 closed the
// connection after line 37 of 170.").
QString JobFailureCause(const JobFailureFacts& facts);
// The same for a step that failed on port at speed without a port failure.
QString JobFailureCause(const QString& port, const QString& speed, int result,
                        const QString& deviceAtStart);

// The reason a failed step gave (its message), empty when none.
QString JobFailureReason(const JobOutcome& outcome);

} // namespace corvina
