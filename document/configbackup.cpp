/*
 * Writes a logger's configuration as a backup copy and keeps each logger's folder trimmed.
 * WriteBackup encodes the configuration, creates the folder, and writes the copy under a name no
 * existing file has. It then appends that name to the .written list and calls PruneBackups.
 * PruneBackups rebuilds the age order from that list plus any matching files it lacks, removes the
 * oldest beyond keep, and rewrites the list when it removed files or found entries for files that
 * are gone. Only names matching BackupFileName are ever listed or removed.
 */
#include "configbackup.h"

#include "configscript.h"
#include "safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace corvina {

namespace {

// Accepts the names BackupFilePath builds plus an optional numbered suffix. The static makes the
// pattern compile once.
const QRegularExpression& BackupFileName() {
    static const QRegularExpression kName(
        QStringLiteral("^[0-9]{8}-[0-9]{6}-before-(send|reset)(-[0-9]+)?\\.txt$"));
    return kName;
}

// The folder's list of copies, one file name a line, oldest first.
const char kWriteOrderFile[] = ".written";

// Reads at most 1 MiB, and a missing list gives an empty order. A name listed twice keeps only its
// last place, so it counts as the newer. Lines that do not match the backup pattern are dropped.
QStringList ReadWriteOrder(const QDir& folder) {
    QFile file(folder.filePath(QLatin1String(kWriteOrderFile)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    // The list is ours and small; a damaged one only costs the order.
    for (const QByteArray& line : file.read(1 << 20).split('\n')) {
        const QString name = QString::fromUtf8(line.trimmed());
        if (BackupFileName().match(name).hasMatch()) {
            names.removeAll(name);
            names << name;
        }
    }
    return names;
}

void WriteWriteOrder(const QDir& folder, const QStringList& names) {
    const QByteArray bytes =
        names.isEmpty() ? QByteArray() : names.join(QLatin1Char('\n')).toUtf8() + '\n';
    FileWriteOptions options;
    options.privateFile = true;
    WriteFileSafely(folder.filePath(QLatin1String(kWriteOrderFile)), bytes, options);
}

} // namespace

QString BackupFolderName(const QString& serialNumber) {
    if (serialNumber.isEmpty())
        return QStringLiteral("unknown");
    QString name = QString::fromLatin1(serialNumber.toUtf8().toPercentEncoding());
    // Percent-encoding leaves dots alone, so a serial number of "." or ".." would still name the
    // root or its parent. The replace turns them into "%2E" and "%2E%2E".
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.replace(QLatin1Char('.'), QLatin1String("%2E"));
    return name;
}

QString BackupFilePath(const QString& root, const QString& serialNumber, const QDateTime& startedAt,
                       BackupReason reason) {
    const QString file = startedAt.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                         (reason == BackupReason::BeforeSend ? QStringLiteral("-before-send.txt")
                                                             : QStringLiteral("-before-reset.txt"));
    return QDir(root).filePath(BackupFolderName(serialNumber) + QLatin1Char('/') + file);
}

bool WriteBackup(const LoggerConfig& cfg, const QString& path, QString* error, QString* writtenPath,
                 int keep) {
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const EncodedScript script = EncodeConfigScript(cfg);
    if (!script.ok())
        return fail(QStringLiteral("The backup %1 was not written. %2").arg(path, script.error));
    const QString folder = QFileInfo(path).absolutePath();
    QString reason;
    if (!MakeFolders(folder, true, &reason))
        return fail(QStringLiteral("Cannot create the backup folder %1: %2.").arg(folder, reason));
    FileWriteOptions options;
    options.privateFile = true;
    // createNew never replaces an existing file. The name actually used comes back in written.
    options.createNew = true;
    QString written;
    if (!WriteFileSafely(path, script.bytes, options, &reason, &written))
        return fail(QStringLiteral("Cannot write the backup %1: %2.").arg(path, reason));
    if (writtenPath)
        *writtenPath = written;

    const QDir dir(folder);
    // Taken from written, not path, because a numbered name may have been chosen.
    const QString name = QFileInfo(written).fileName();
    QStringList order = ReadWriteOrder(dir);
    // Removing before appending keeps the name once, at the end, as the newest.
    order.removeAll(name);
    order << name;
    WriteWriteOrder(dir, order);
    // If the list write did not take, the new copy counts as unlisted and so as old, but
    // justWritten still keeps it.
    PruneBackups(folder, keep, name);
    return true;
}

void PruneBackups(const QString& folder, int keep, const QString& justWritten) {
    const QDir dir(folder);
    const QStringList listed = ReadWriteOrder(dir);
    QStringList unlisted;
    // Unlisted copies are gathered in name order, which for these time-stamped names follows their
    // times. They are placed before every listed one.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (BackupFileName().match(name).hasMatch() && !listed.contains(name))
            unlisted << name;
    }
    QStringList order = unlisted;
    for (const QString& name : listed) {
        // Listed names whose file is gone are dropped, so they neither count toward keep nor
        // survive in a rewritten list.
        if (dir.exists(name))
            order << name;
    }
    QStringList kept;
    // A keep below 1 counts as 1. With 53 copies and keep 50 the excess is 3, so the first three
    // removable names in the order go. justWritten is skipped, and a file that cannot be removed
    // is kept.
    qsizetype excess = order.size() - qMax(keep, 1);
    for (const QString& name : order) {
        if (excess > 0 && name != justWritten && QFile::remove(dir.filePath(name))) {
            --excess;
            continue;
        }
        kept << name;
    }
    // Rewritten when files were removed or when stale names were dropped, shown by listed being
    // longer than order's listed part. Surviving unlisted copies are not added, so they stay the
    // oldest next time.
    if (kept.size() != order.size() || listed.size() != order.size() - unlisted.size()) {
        QStringList stillListed;
        for (const QString& name : kept)
            if (listed.contains(name))
                stillListed << name;
        WriteWriteOrder(dir, stillListed);
    }
}

QString DefaultBackupRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/CorvinaSetup/backups");
}

} // namespace corvina
