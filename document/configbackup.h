// Copies of a logger's configuration, kept before a send or a factory reset
// overwrites it, so that the change can be undone by sending the copy back.
//
// A copy is an ordinary configuration file (the bytes a Save writes) at
// <root>/<SN>/<yyyymmdd-hhmmss>-before-send.txt (or -before-reset.txt), the
// time being the local time at which the backup started.
#pragma once

#include "loggerconfig.h"

#include <QDateTime>
#include <QString>

namespace corvina {

enum class BackupReason { BeforeSend, BeforeReset };

// The folder name for a logger: its serial number with every character other
// than a letter, a digit, ".", "_" and "-" turned into "_"; "unknown" for an
// empty serial number and for "." and "..".
QString BackupFolderName(const QString& serialNumber);

// <root>/<BackupFolderName(sn)>/<yyyymmdd-hhmmss>-before-send.txt
QString BackupFilePath(const QString& root, const QString& serialNumber, const QDateTime& startedAt,
                       BackupReason reason);

// Writes cfg as a configuration file at path, creating the folders on the
// way; an existing file is replaced only by a complete new one. False, with
// a message in *error, when the folder or the file cannot be written.
bool WriteBackup(const LoggerConfig& cfg, const QString& path, QString* error = nullptr);

// Removes the oldest copies in folder (by file name, which starts with the
// time) so that at most keep of them are left. Only files named like copies
// are touched.
void PruneBackups(const QString& folder, int keep);

// The program's copies: $XDG_DATA_HOME/CorvinaSetup/backups
// (~/.local/share/CorvinaSetup/backups without it).
QString DefaultBackupRoot();

inline constexpr int kBackupsKeptPerLogger = 50;

} // namespace corvina
