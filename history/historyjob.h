// Recording a finished logger job in the station history: the one call the
// command-line tool and the program make when a job ends.
//
// It never stops the job: whatever goes wrong comes back as a warning to
// show (status bar, standard error), and the job's own result stands.
#pragma once

#include "historyrecord.h"
#include "stationhistory.h"

#include <QString>

namespace corvina {

struct JobRecordOutcome {
    RecordStatus status = RecordStatus::Failed;
    QString commitId;
    QString warning; // empty unless something could not be recorded
    // How what the job read compares with the logger's last recorded
    // version: "unchanged since 3 May, sent by Tess Tech", "changed since
    // 3 May: 4 fields", "first version of 12340612 recorded"; empty for a
    // job that gave no record.
    QString comparison;
};

// Records what the job learned in the repository at root, creating it on
// first use; importBackups then takes the program's backups folder
// (DefaultBackupRoot) in first. A failed job records nothing and warns of
// nothing.
JobRecordOutcome RecordJobInHistory(const QString& root, const JobFacts& facts, bool importBackups);

// Creates the repository at root when there is none yet and takes the
// program's backups folder in, as the first record would: called before a
// job that writes a backup, so that its own backup is recorded as the job's
// and not imported. A warning, else empty.
QString PrepareHistory(const QString& root);

} // namespace corvina
