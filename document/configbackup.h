// Copies of a logger's configuration, kept before a send or a factory reset
// overwrites it, so that the change can be undone by sending the copy back.
//
// A copy is an ordinary configuration file (the bytes a Save writes) at
// <root>/<folder>/<yyyymmdd-hhmmss>-before-send.txt (or -before-reset.txt),
// the time being the local time at which the backup started. A copy never
// replaces another: when that name is taken (two backups within a second) it
// becomes ...-before-send-2.txt, -3 and so on.
//
// Copies hold the SIM PIN and the passwords: the folders this unit creates
// are 0700 and the copies 0600 from their first byte. Each folder keeps the
// newest kBackupsKeptPerLogger copies by the order in which they were written
// (recorded in the folder's ".written" list), not by their names: a PC clock
// set back must not make the newest copy look the oldest.
#pragma once

#include "loggerconfig.h"

#include <QDateTime>
#include <QString>

namespace corvina {

enum class BackupReason { BeforeSend, BeforeReset };

// The folder name for a logger: its serial number in UTF-8 with every byte
// other than a letter, a digit, ".", "_", "-" and "~" percent-encoded
// ("AB/0612" -> "AB%2F0612", "AB:0612" -> "AB%3A0612"), so that two serial
// numbers never share a folder; "." and ".." have their dots encoded;
// "unknown" for an empty serial number.
QString BackupFolderName(const QString& serialNumber);

// <root>/<BackupFolderName(sn)>/<yyyymmdd-hhmmss>-before-send.txt
QString BackupFilePath(const QString& root, const QString& serialNumber, const QDateTime& startedAt,
                       BackupReason reason);

inline constexpr int kBackupsKeptPerLogger = 50;

// Writes cfg as a new copy at path, or under the next free numbered name
// (*writtenPath tells which), creating the folders on the way, then prunes
// the folder to the newest keep copies; the copy just written is never
// removed. A copy appears complete or not at all. False, with a message in
// *error naming the file and the system's reason, when nothing was written.
bool WriteBackup(const LoggerConfig& cfg, const QString& path, QString* error = nullptr,
                 QString* writtenPath = nullptr, int keep = kBackupsKeptPerLogger);

// Removes the oldest copies in folder so that at most keep of them are left,
// never justWritten (a file name in folder). Copies missing from the
// folder's write-order list (written by an older version) count as older
// than every listed one, in the order of their names. Only files named like
// copies are touched.
void PruneBackups(const QString& folder, int keep, const QString& justWritten = {});

// The program's copies: $XDG_DATA_HOME/CorvinaSetup/backups
// (~/.local/share/CorvinaSetup/backups without it).
QString DefaultBackupRoot();

} // namespace corvina
