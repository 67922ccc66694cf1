/*
 * Turns a finished job into a history commit and a one-line comparison with the logger's previous
 * version. RecordJobInHistory builds the record, opens the repository, imports the backups folder
 * on first use and works out the comparison before recording, so the comparison is made against
 * the version that came before this job's own commit. PrepareHistory does the creation and import
 * ahead of a job. Every failure is folded into a warning string instead of an error return.
 */
#include "historyjob.h"

#include "configbackup.h"
#include "historydiff.h"
#include "historyimport.h"

#include <QDate>
#include <QDir>
#include <QLocale>

namespace corvina {

namespace {

// Dates in the current year leave out the year, while other years add it; the C locale keeps month
// names from following the system language.
QString DayText(const QDateTime& when) {
    const QLocale c = QLocale::c();
    return when.date().year() == QDate::currentDate().year()
               ? c.toString(when.date(), QStringLiteral("d MMMM"))
               : c.toString(when.date(), QStringLiteral("d MMMM yyyy"));
}

// Treats the front of Versions as the logger's latest version; when there are no versions, or
// Versions fails, the job's record is reported as the first.
QString Comparison(CStationHistory& history, const HistoryRecord& record) {
    const auto versions = history.Versions(record.serialNumber, nullptr);
    if (!versions || versions->empty())
        return QStringLiteral("first version of %1 recorded").arg(record.serialNumber);
    const HistoryVersion& last = versions->front();
    const auto before = history.FileAt(record.serialNumber, last.commitId, nullptr);
    const QString since = DayText(last.when);
    // An identical file reports who committed the earlier version and whether its task was a send
    // or restore.
    if (before && *before == record.script) {
        const bool sent =
            last.task == QLatin1String("send") || last.task == QLatin1String("restore");
        return QStringLiteral("unchanged since %1, %2 by %3")
            .arg(since, sent ? QStringLiteral("sent") : QStringLiteral("recorded"), last.author);
    }
    // When the earlier file cannot be read, or no field differs, the text gives no count; with
    // three differing fields it ends ": 3 fields".
    const size_t fields = before ? HistoryDifferences(*before, record.script).size() : 0;
    if (fields == 0)
        return QStringLiteral("changed since %1").arg(since);
    return QStringLiteral("changed since %1: %2 %3")
        .arg(since)
        .arg(fields)
        .arg(fields == 1 ? QStringLiteral("field") : QStringLiteral("fields"));
}

// Import errors become warnings; the counts of committed and unchanged copies are not reported.
QStringList ImportOnFirstUse(CStationHistory& history, const HistoryAuthor& author) {
    QStringList warnings;
    const ImportResult imported = ImportBackups(history, DefaultBackupRoot(), author);
    for (const QString& e : imported.errors)
        warnings << QStringLiteral("A backup was not taken into the station history: %1").arg(e);
    return warnings;
}

} // namespace

QString PrepareHistory(const QString& root) {
    // An existing root is taken as already created and imported, so nothing is done and no warning
    // is given.
    if (QDir(root).exists())
        return {};
    CStationHistory history(root);
    QString error;
    if (!history.Open(&error))
        return QStringLiteral("Not recorded in the station history: %1").arg(error);
    return ImportOnFirstUse(history, history.DefaultAuthor()).join(QLatin1Char('\n'));
}

JobRecordOutcome RecordJobInHistory(const QString& root, const JobFacts& facts,
                                    bool importBackups) {
    JobRecordOutcome outcome;
    // A failed job gives the default outcome: status Failed, no warning, no comparison.
    if (facts.result != 0)
        return outcome;
    QString why;
    const auto record = HistoryRecordForJob(facts, &why);
    if (!record) {
        outcome.warning = QStringLiteral("Not recorded in the station history: %1").arg(why);
        return outcome;
    }
    // Checked before Open, because after Open the root may exist and first use could no longer be
    // told.
    const bool firstUse = !QDir(root).exists();
    CStationHistory history(root);
    QString error;
    if (!history.Open(&error)) {
        outcome.warning = QStringLiteral("Not recorded in the station history: %1").arg(error);
        return outcome;
    }
    const HistoryAuthor author = history.DefaultAuthor();
    QStringList warnings;
    if (firstUse && importBackups)
        warnings << ImportOnFirstUse(history, author);
    // Worked out before Record, so it compares with the version before this job's commit and not
    // with the commit itself.
    outcome.comparison = Comparison(history, *record);
    const RecordResult result = history.Record(*record, author);
    outcome.status = result.status;
    outcome.commitId = result.commitId;
    if (result.status == RecordStatus::Failed)
        warnings << QStringLiteral("Not recorded in the station history: %1").arg(result.error);
    else if (!result.error.isEmpty())
        warnings << result.error;
    outcome.warning = warnings.join(QLatin1Char('\n'));
    return outcome;
}

} // namespace corvina
