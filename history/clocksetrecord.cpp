/*
 * Builds the history record for a setting of the logger's clock and commits it.
 * RecordClockSettingInHistory first checks the serial number. It then records nothing, and gives
 * no warning, when the history folder is missing or holds no file for the logger. Otherwise it
 * commits the logger's current file unchanged, with the setting's trailers, and turns the result
 * into a JobRecordOutcome carrying a warning on failure.
 */
#include "clocksetrecord.h"

#include "historyclock.h"
#include "historyrecord.h"

#include <QDir>

namespace corvina {

HistoryRecord ClockSettingRecord(const ClockSettingFacts& facts, const QByteArray& file) {
    HistoryRecord record;
    record.serialNumber = facts.serialNumber;
    record.script = file;
    record.when = facts.when;
    // The script is the logger's file as it stands, so the commit is asked for even though the
    // file does not change.
    record.commitUnchanged = true;
    const QString offset = facts.after.valid ? ClockOffsetText(facts.after) : QString();
    // With no valid offset the subject stops at the port, e.g. "Set clock on COM7".
    record.subject = offset.isEmpty()
                         ? QStringLiteral("Set clock on %1").arg(facts.port)
                         : QStringLiteral("Set clock on %1: %2").arg(facts.port, offset);
    record.trailers = {
        {QStringLiteral("Task"), ClockSettingTaskWord()},
        {QStringLiteral("Port"), facts.port},
        {QStringLiteral("Result"), QStringLiteral("clock set")},
        {QStringLiteral("Program"), HistoryProgramName()},
        {QStringLiteral("Logger-Clock"),
         facts.after.valid ? ClockOffsetRecord(facts.after) : QString()},
        {QStringLiteral("Clock-Set"), ClockSetTrailer(true, facts.after)},
    };
    return record;
}

JobRecordOutcome RecordClockSettingInHistory(const QString& root, const ClockSettingFacts& facts) {
    JobRecordOutcome outcome;
    // Unchanged is the result of every early return that records nothing without a failure.
    outcome.status = RecordStatus::Unchanged;
    const QString sn = facts.serialNumber.trimmed();
    if (sn.isEmpty()) {
        outcome.status = RecordStatus::Failed;
        outcome.warning = QStringLiteral("Not recorded in the station history: the logger's "
                                         "serial number is not known.");
        return outcome;
    }
    // A missing root leaves the outcome Unchanged and creates no repository.
    if (!QDir(root).exists())
        return outcome;
    CStationHistory history(root);
    QString error;
    if (!history.Open(&error)) {
        outcome.status = RecordStatus::Failed;
        outcome.warning = QStringLiteral("Not recorded in the station history: %1").arg(error);
        return outcome;
    }
    // No file for this serial number means there is no version of the logger, so nothing is
    // recorded.
    const std::optional<QByteArray> file = history.FileAt(sn, QString(), nullptr);
    if (!file)
        return outcome;
    // The record is filed under the trimmed serial number, the same one the file was looked up by.
    ClockSettingFacts named = facts;
    named.serialNumber = sn;
    const RecordResult result =
        history.Record(ClockSettingRecord(named, *file), history.DefaultAuthor());
    outcome.status = result.status;
    outcome.commitId = result.commitId;
    // Only a failure gets the prefix; otherwise the warning carries whatever error text the record
    // returned, possibly empty.
    if (result.status == RecordStatus::Failed)
        outcome.warning =
            QStringLiteral("Not recorded in the station history: %1").arg(result.error);
    else
        outcome.warning = result.error;
    // Set for every outcome that reached the record, failed ones included.
    outcome.comparison = QStringLiteral("setting of the clock of %1 recorded").arg(sn);
    return outcome;
}

} // namespace corvina
