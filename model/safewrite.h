// The one way this program and its command-line tool put a file on disk.
//
// WriteFileSafely writes every byte, flushes it to the disk (fsync) and only
// then makes it the file at path. When any step fails (a full disk, a quota,
// a vanished folder) the file that was at path before is left exactly as it
// was, the half-written copy is removed, and *reason holds the system's own
// text for the failure ("No space left on device"). It never reports success
// for bytes that did not reach the disk.
//
// What is at path decides how it is written:
// - nothing, or a regular file (also through a symbolic link): a new file is
//   written beside it and renamed over it;
// - a character or block device, a FIFO or a socket: written directly, never
//   replaced (a FIFO nobody reads fails at once instead of waiting);
// - a folder: refused.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace corvina {

struct FileWriteOptions {
    // The file holds secrets: created 0600 from its first byte, whatever the
    // umask; an existing file keeps no wider rights either. Otherwise a new
    // file gets 0666 less the umask and a replaced one keeps its rights.
    bool privateFile = false;
    // Never replaces anything: when path is taken, "-2", "-3" ... is put
    // before its extension until a free name is found (the file appears
    // complete under that name, or not at all). *writtenPath says which.
    bool createNew = false;
};

// True when all of bytes are on disk as the file at path (see above). False
// with the system's reason in *reason otherwise. *writtenPath, when given,
// receives the path written (differs from path only with createNew).
bool WriteFileSafely(const QString& path, QByteArrayView bytes,
                     const FileWriteOptions& options = {}, QString* reason = nullptr,
                     QString* writtenPath = nullptr);

// Writes all of bytes to an open descriptor (standard output, say), retrying
// short writes. False with the system's reason in *reason.
bool WriteAllToDescriptor(int fd, QByteArrayView bytes, QString* reason = nullptr);

// Creates folder and its missing parents; with privateFolder the folders it
// creates are 0700 from the start. False with the system's reason.
bool MakeFolders(const QString& folder, bool privateFolder, QString* reason = nullptr);

} // namespace corvina
