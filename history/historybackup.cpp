/*
 * Keeps the backup read of a send or a reset as a station-history version. It builds the job facts
 * and declines when no record can be made. Otherwise it records through RecordJobInHistory and
 * maps the outcome to BackupKept, naming either where the backup was kept or the error.
 * HistoryBackupKeeper wraps this in a callable that captures its settings by value.
 */
#include "historybackup.h"

#include "historyjob.h"
#include "historyrecord.h"

#include <QDir>

namespace corvina {

BackupKept KeepBackupInHistory(const QString& root, JobKind kind, const QString& port,
                               const LoggerConfig& read, bool importBackups) {
    // Every kind other than Send is filed as a backup before a reset.
    const JobFacts facts = FactsOfJob(kind == JobKind::Send ? HistoryJob::BackupBeforeSend
                                                            : HistoryJob::BackupBeforeReset,
                                      port, kResultOk, read);
    BackupKept kept;
    // When no record can be made for the facts, nothing is written and the result is Declined.
    if (!HistoryRecordForJob(facts)) {
        kept.status = BackupKept::Status::Declined;
        return kept;
    }
    const JobRecordOutcome recorded = RecordJobInHistory(root, facts, importBackups);
    switch (recorded.status) {
    case RecordStatus::Committed:
        kept.status = BackupKept::Status::Kept;
        kept.where =
            QStringLiteral("the station history (version %1)").arg(recorded.commitId.left(7));
        break;
    case RecordStatus::Unchanged:
        kept.status = BackupKept::Status::Kept;
        kept.where = QStringLiteral("the station history (its last version of logger %1)")
                         .arg(read.System.SN.trimmed());
        break;
    case RecordStatus::Failed: {
        kept.status = BackupKept::Status::Failed;
        // The warning's last line is the failure; earlier ones are the import's.
        QString why = recorded.warning.section(QLatin1Char('\n'), -1);
        const QLatin1String said("Not recorded in the station history: ");
        // Strips the prefix so it is not repeated inside the longer message, which already says it
        // could not be backed up.
        if (why.startsWith(said))
            why = why.mid(said.size());
        kept.error = QStringLiteral("The logger's configuration could not be backed up in the "
                                    "station history at %1: %2")
                         .arg(QDir::toNativeSeparators(root), why);
        break;
    }
    }
    return kept;
}

std::function<BackupKept(const LoggerConfig&, const QString&)>
HistoryBackupKeeper(const QString& root, JobKind kind, bool importBackups) {
    // Captures by value, so the keeper stays usable on the job's thread after the caller's
    // arguments are gone.
    return [root, kind, importBackups](const LoggerConfig& read, const QString& port) {
        return KeepBackupInHistory(root, kind, port, read, importBackups);
    };
}

} // namespace corvina
