/*
 * Opens the path without blocking, checks its kind and size with fstat, then reads it in 64 KiB
 * chunks until end of file. Every refusal goes through fail, which empties the bytes and builds
 * one message naming the file, so a caller only tests ok(). A non-regular file is polled before
 * each read, so a silent FIFO or device ends in an error after the idle timeout instead of
 * hanging.
 */
#include "boundedread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvina {

namespace {

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

BoundedRead ReadFileBounded(const QString& path, bool nonRegularAllowed, qint64 maxBytes,
                            int idleTimeoutMs) {
    BoundedRead result;
    const QString shown = QDir::toNativeSeparators(path);
    // Clearing bytes matters for refusals after reading has begun: a read that grows too large or
    // times out returns no partial content.
    const auto fail = [&](const QString& why) {
        result.bytes.clear();
        result.error = QStringLiteral("Cannot open %1: %2").arg(shown, why);
        return result;
    };
    // Non-blocking: opening a FIFO without a writer returns at once.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(SystemReason(errno));
    // Closes the descriptor on every return path, each fail included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(SystemReason(errno));
    if (S_ISDIR(st.st_mode))
        return fail(SystemReason(EISDIR));
    const bool regular = S_ISREG(st.st_mode);
    if (!regular && !nonRegularAllowed)
        return fail(QStringLiteral("it is not a regular file (a device, a pipe or a socket)"));
    const auto tooLarge = [&] {
        return fail(QStringLiteral("it is larger than %1 MB, far more than any configuration")
                        .arg(maxBytes / (1024 * 1024)));
    };
    // st_size is trusted only for regular files; a device or pipe is bounded by the running total
    // checked in the loop.
    if (regular && st.st_size > maxBytes)
        return tooLarge();

    char chunk[65536];
    QElapsedTimer silent;
    silent.start();
    for (;;) {
        // A FIFO that never had a writer reads as its end at once: wait for
        // data (or the end a writer leaves) first.
        if (!regular) {
            // The budget counts from the last chunk that arrived, not from the open: with the 2000
            // ms default, a reader already silent for 1500 ms polls for only 500 ms more.
            const qint64 left = idleTimeoutMs - silent.elapsed();
            pollfd p{fd, POLLIN, 0};
            // No time left skips poll and counts as a timeout.
            const int ready = left > 0 ? ::poll(&p, 1, int(left)) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                return fail(
                    QStringLiteral("no data came within %1 seconds").arg(idleTimeoutMs / 1000.0));
        }
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            result.bytes.append(chunk, n);
            // Checked after appending, so the buffer can exceed maxBytes by up to one chunk before
            // fail clears it.
            if (result.bytes.size() > maxBytes)
                return tooLarge();
            silent.restart();
            continue;
        }
        if (n == 0)
            return result; // the end, or a FIFO whose writer has gone
        // On a non-blocking descriptor a read can find nothing even after poll reported it ready;
        // the loop then polls again.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            continue;
        return fail(SystemReason(errno));
    }
}

} // namespace corvina
