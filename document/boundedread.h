// Reading a configuration file without trusting what the name stands for.
//
// A whole configuration is about 5 kB; no file of one comes near
// kMaxConfigFileBytes, so more is refused rather than read into memory
// (/dev/zero never ends). A FIFO or a device may have no data and no writer:
// it is read without blocking, and refused when nothing arrives for
// kReadIdleTimeoutMs.
#pragma once

#include <QByteArray>
#include <QString>

namespace corvina {

inline constexpr qint64 kMaxConfigFileBytes = 16 * 1024 * 1024;
inline constexpr int kReadIdleTimeoutMs = 2000;

struct BoundedRead {
    QByteArray bytes;
    QString error; // why nothing was read, naming the file; empty on success
    bool ok() const { return error.isEmpty(); }
};

// Reads all of path. Refused with a message: a folder, a file larger than
// maxBytes, and, unless nonRegularAllowed, anything but a regular file (a
// FIFO, a device, a socket); a non-regular file that stays silent for
// idleTimeoutMs is refused too.
BoundedRead ReadFileBounded(const QString& path, bool nonRegularAllowed,
                            qint64 maxBytes = kMaxConfigFileBytes,
                            int idleTimeoutMs = kReadIdleTimeoutMs);

} // namespace corvina
