/*
 * Imports file backups into the station history. It scans each subfolder of the backup root,
 * taking the folder name as the serial number, for files named with a timestamp and "before-send"
 * or "before-reset". It then sorts all of them by time and records each as a commit marked
 * imported. The result counts the commits and the unchanged records, and lists the errors.
 */
#include "historyimport.h"

#include "historyrecord.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace corvina {

namespace {

struct BackupCopy {
    QDateTime when;
    QString folder;
    QString path;
    bool beforeSend = true;
};

} // namespace

ImportResult ImportBackups(CStationHistory& history, const QString& backupRoot,
                           const HistoryAuthor& author) {
    ImportResult result;
    // Matches names such as "20240305-090507-before-send.txt"; any other file is skipped.
    static const QRegularExpression kName(
        QStringLiteral("^([0-9]{8}-[0-9]{6})-before-(send|reset)\\.txt$"));
    std::vector<BackupCopy> copies;
    const QDir root(backupRoot);
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir dir(root.filePath(folder));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            const QRegularExpressionMatch m = kName.match(name);
            if (!m.hasMatch())
                continue;
            const QDateTime when =
                QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
            // Digits that form no real date or time, such as month 13, are skipped.
            if (!when.isValid())
                continue;
            // Only "send" sets beforeSend, so "reset" gives a backup before a reset.
            copies.push_back({when, folder, dir.filePath(name), m.captured(2) == "send"});
        }
    }
    // Orders commits by time across all folders; the stable sort keeps folder and name order for
    // equal times.
    std::stable_sort(copies.begin(), copies.end(),
                     [](const BackupCopy& a, const BackupCopy& b) { return a.when < b.when; });
    for (const BackupCopy& copy : copies) {
        QFile file(copy.path);
        // An unreadable file is listed as an error and the import goes on.
        if (!file.open(QIODevice::ReadOnly)) {
            result.errors << QStringLiteral("%1: %2").arg(copy.path, file.errorString());
            continue;
        }
        const HistoryJob job =
            copy.beforeSend ? HistoryJob::BackupBeforeSend : HistoryJob::BackupBeforeReset;
        HistoryRecord record;
        record.serialNumber = copy.folder;
        record.script = file.readAll();
        record.when = copy.when;
        record.subject =
            QStringLiteral("Backup before %1, imported from %2")
                .arg(copy.beforeSend ? QStringLiteral("send") : QStringLiteral("reset"),
                     QDir(backupRoot).relativeFilePath(copy.path));
        record.trailers = {{QStringLiteral("Task"), HistoryTaskWord(job)},
                           {QStringLiteral("Result"), QStringLiteral("imported")},
                           {QStringLiteral("Program"), HistoryProgramName()}};
        const RecordResult r = history.Record(record, author);
        // Anything but Committed or Unchanged is reported with the file's path.
        if (r.status == RecordStatus::Committed)
            ++result.committed;
        else if (r.status == RecordStatus::Unchanged)
            ++result.unchanged;
        else
            result.errors << QStringLiteral("%1: %2").arg(copy.path, r.error);
    }
    return result;
}

} // namespace corvina
