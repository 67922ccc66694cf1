// The backup before a send or a reset kept as a version in the station
// history instead of a file in the backups folder. The job hands its backup
// read over before the task starts (JobSettings::backupKeeper), so that a
// history that cannot take it stops the job as a backup that cannot be
// written does, and no configuration is overwritten without a copy.
#pragma once

#include "loggerjob.h"

#include <QString>

namespace corvina {

// Records read, the backup read of a job of kind on port, in the repository
// at root (created on first use; importBackups as for RecordJobInHistory).
//   - Kept when it is committed or the head already holds it, with where
//     naming the version;
//   - Failed, with a message naming the history's folder, when the
//     repository cannot be opened or written;
//   - Declined when the read carries no serial number to file it under (the
//     caller's file backup takes it then).
BackupKept KeepBackupInHistory(const QString& root, JobKind kind, const QString& port,
                               const LoggerConfig& read, bool importBackups);

// The keeper for JobSettings::backupKeeper: KeepBackupInHistory with root,
// called on the job's thread (root is copied).
std::function<BackupKept(const LoggerConfig&, const QString&)>
HistoryBackupKeeper(const QString& root, JobKind kind, bool importBackups);

} // namespace corvina
