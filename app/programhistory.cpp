/*
 * Reads and writes the two history settings, records jobs under the chosen root, and turns a
 * recorded outcome into one status line.
 */
#include "programhistory.h"

#include <QSettings>

namespace corvina {

namespace {
const QString kFolderKey = QStringLiteral("History/Folder");
const QString kRecordKey = QStringLiteral("History/Record");
} // namespace

bool ProgramHistoryOn(const QSettings* settings) {
    // A null settings store counts as on, and so does a missing key.
    return !settings || settings->value(kRecordKey, true).toBool();
}

void SetProgramHistoryOn(QSettings* settings, bool on) {
    if (settings)
        settings->setValue(kRecordKey, on);
}

QString ProgramHistoryRoot(const QSettings* settings) {
    const QString folder = settings ? settings->value(kFolderKey).toString() : QString();
    // An empty or missing folder setting falls back to DefaultHistoryRoot().
    return folder.isEmpty() ? DefaultHistoryRoot() : folder;
}

JobRecordOutcome RecordProgramJob(const QSettings* settings, const JobFacts& facts) {
    return RecordJobInHistory(ProgramHistoryRoot(settings), facts, true);
}

QString ProgramHistoryStatus(const JobFacts& facts, const JobRecordOutcome& outcome) {
    if (!outcome.warning.isEmpty())
        return outcome.warning.section(QLatin1Char('\n'), -1);
    if (facts.job != HistoryJob::Retrieve || outcome.comparison.isEmpty())
        return {};
    // The job's own serial number is preferred; the configuration's System.SN, trimmed, is used
    // only when it is empty.
    const QString sn =
        facts.serialNumber.isEmpty() ? facts.config.System.SN.trimmed() : facts.serialNumber;
    return QStringLiteral("Logger %1: %2").arg(sn, outcome.comparison);
}

} // namespace corvina
