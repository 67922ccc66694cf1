// What a logger job learned, turned into a version for the station history.
//
// A job (retrieve, the backup read before a send or a reset, the read-back
// of a verify, the read of a compare, a send) fills in JobFacts; the record
// built from them is what CStationHistory::Record commits. A failed job
// gives no record.
#pragma once

#include "loggerconfig.h"
#include "stationhistory.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvina {

enum class HistoryJob {
    Retrieve,
    BackupBeforeSend,
    BackupBeforeReset,
    Verify,
    Compare,
    Send,
    Restore
};

struct JobFacts {
    HistoryJob job = HistoryJob::Retrieve;
    QString port;   // "COM7", or the address of a network port
    int result = 0; // the task's result; anything but 0 records nothing
    // A read: the logger's configuration as read. A send: the configuration
    // as sent.
    LoggerConfig config;
    // The logger's serial number when a read of the same job learned it (a
    // send learns none itself); empty: config's.
    QString serialNumber;
    // A send: whether it was read back, and how many fields differed then;
    // unansweredCommands counts the lines the logger did not acknowledge.
    bool verified = false;
    int differences = 0;
    int unansweredCommands = 0;
    // A send: whether its date and time lines set the logger's clock, and
    // the offset the verify read measured after it (invalid: none).
    bool clockSet = false;
    ClockOffset clockAfter;
    QDateTime when; // invalid: now
};

// The facts of a job that read or sent cfg on port; serialNumber when
// another read of the job learned it.
JobFacts FactsOfJob(HistoryJob job, const QString& port, int result, const LoggerConfig& cfg,
                    const QString& serialNumber = {});

// The record for a finished job: its subject ("Send from COM7: verified",
// "Retrieve from COM7"), the trailers Task, Port, Result, Program and, for a
// read, Logger-Clock and Firmware, for a send Clock-Set. A send that set the
// clock is committed even when the file is unchanged. Nothing when the job failed or the
// logger's serial number is unknown (*why says which).
std::optional<HistoryRecord> HistoryRecordForJob(const JobFacts& facts, QString* why = nullptr);

// The task word of the Task trailer: "retrieve", "backup before send", ...
QString HistoryTaskWord(HistoryJob job);

// "CorvinaSetup 0.1.0", the Program trailer.
QString HistoryProgramName();

} // namespace corvina
