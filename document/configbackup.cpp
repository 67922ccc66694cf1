#include "configbackup.h"

#include "configscript.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace corvina {

namespace {

const QRegularExpression& BackupFileName() {
    static const QRegularExpression kName(
        QStringLiteral("^[0-9]{8}-[0-9]{6}-before-(send|reset)\\.txt$"));
    return kName;
}

} // namespace

QString BackupFolderName(const QString& serialNumber) {
    QString name;
    name.reserve(serialNumber.size());
    for (const QChar c : serialNumber) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-');
        name += plain ? c : QLatin1Char('_');
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("unknown");
    return name;
}

QString BackupFilePath(const QString& root, const QString& serialNumber, const QDateTime& startedAt,
                       BackupReason reason) {
    const QString file = startedAt.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                         (reason == BackupReason::BeforeSend ? QStringLiteral("-before-send.txt")
                                                             : QStringLiteral("-before-reset.txt"));
    return QDir(root).filePath(BackupFolderName(serialNumber) + QLatin1Char('/') + file);
}

bool WriteBackup(const LoggerConfig& cfg, const QString& path, QString* error) {
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const EncodedScript script = EncodeConfigScript(cfg);
    if (!script.ok())
        return fail(QStringLiteral("The backup %1 was not written. %2").arg(path, script.error));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Cannot create the backup folder %1.").arg(folder));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script.bytes) != script.bytes.size() ||
        !file.commit())
        return fail(QStringLiteral("Cannot write the backup %1: %2").arg(path, file.errorString()));
    return true;
}

void PruneBackups(const QString& folder, int keep) {
    QStringList copies;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (BackupFileName().match(name).hasMatch())
            copies << name;
    }
    // Names start with the time, so the oldest sort first.
    for (qsizetype i = 0; i + keep < copies.size(); ++i)
        QFile::remove(QDir(folder).filePath(copies[i]));
}

QString DefaultBackupRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/CorvinaSetup/backups");
}

} // namespace corvina
