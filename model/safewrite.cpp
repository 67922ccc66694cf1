#include "safewrite.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvina {

namespace {

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool Fail(QString* reason, int error) {
    if (reason)
        *reason = SystemReason(error);
    return false;
}

// Closes the descriptor once; keeps the first error seen.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // The error of close(), which is where some file systems report a full disk.
    int Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// Where the bytes go when path names a symbolic link: the file it points to.
QString ResolvedPath(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.symLinkTarget();
    return target.isEmpty() ? path : target;
}

// name-2.txt for name.txt and n = 2; the extension is what follows the last
// dot of the file name.
QString NumberedPath(const QString& path, int n) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString numbered = dot > 0 ? name.left(dot) + QStringLiteral("-%1").arg(n) + name.mid(dot)
                                     : name + QStringLiteral("-%1").arg(n);
    return info.dir().filePath(numbered);
}

// Writes into an existing device, FIFO or socket without replacing it.
bool WriteInPlace(const QByteArray& target, QByteArrayView bytes, QString* reason) {
    // Non-blocking open: a FIFO without a reader fails with ENXIO at once.
    Descriptor fd(::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return Fail(reason, errno);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    if (!WriteAllToDescriptor(fd.get(), bytes, reason))
        return false;
    if (const int error = fd.Close())
        return Fail(reason, error);
    return true;
}

// Creates a new file beside target with a name of its own, mode as given
// (less the umask). The descriptor, or -1 with errno set.
int CreateTemporary(const QString& target, mode_t mode, QByteArray* tempPath) {
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            QStringLiteral(".%1.%2.tmp")
                .arg(info.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        *tempPath = QFile::encodeName(info.dir().filePath(name));
        const int fd = ::open(tempPath->constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Puts the complete temporary file at a free name: path, else path-2 ...
bool PublishNew(const QByteArray& temp, const QString& path, QString* reason, QString* written) {
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = n == 1 ? path : NumberedPath(path, n);
        const QByteArray name = QFile::encodeName(candidate);
        // A hard link never replaces an existing name.
        if (::link(temp.constData(), name.constData()) == 0) {
            ::unlink(temp.constData());
            if (written)
                *written = candidate;
            return true;
        }
        if (errno == EEXIST)
            continue;
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
            return Fail(reason, errno);
        // A file system without hard links: take the name first, then rename
        // the complete file onto it (the name is ours, nobody else's).
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Fail(reason, errno);
        }
        ::close(fd);
        if (::rename(temp.constData(), name.constData()) != 0) {
            const int error = errno;
            ::unlink(name.constData());
            return Fail(reason, error);
        }
        if (written)
            *written = candidate;
        return true;
    }
    return Fail(reason, EEXIST);
}

void SyncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool WriteAllToDescriptor(int fd, QByteArrayView bytes, QString* reason) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(reason, errno);
        }
        if (n == 0)
            return Fail(reason, EIO);
        data += n;
        left -= n;
    }
    return true;
}

bool MakeFolders(const QString& folder, bool privateFolder, QString* reason) {
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(current);
        if (::mkdir(name.constData(), privateFolder ? 0700 : 0777) == 0)
            continue;
        const int error = errno;
        struct stat st {};
        if (error == EEXIST && ::stat(name.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            return Fail(reason, ENOTDIR);
        }
        return Fail(reason, error);
    }
    return true;
}

bool WriteFileSafely(const QString& path, QByteArrayView bytes, const FileWriteOptions& options,
                     QString* reason, QString* writtenPath) {
    if (writtenPath)
        *writtenPath = path;
    const QString target = options.createNew ? path : ResolvedPath(path);
    const QByteArray targetName = QFile::encodeName(target);

    struct stat existing {};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return Fail(reason, EISDIR);
    if (exists && !S_ISREG(existing.st_mode) && !options.createNew)
        return WriteInPlace(targetName, bytes, reason);

    QByteArray temp;
    Descriptor fd(CreateTemporary(target, options.privateFile ? 0600 : 0666, &temp));
    if (fd.get() < 0)
        return Fail(reason, errno);
    const auto abandon = [&](int error) {
        ::unlink(temp.constData());
        return Fail(reason, error);
    };
    // A replaced file keeps its rights (never wider than 0600 for secrets).
    if (exists && S_ISREG(existing.st_mode) && !options.createNew) {
        mode_t mode = existing.st_mode & 07777;
        if (options.privateFile)
            mode &= 0600;
        if (::fchmod(fd.get(), mode) != 0)
            return abandon(errno);
    }
    QString writeReason;
    if (!WriteAllToDescriptor(fd.get(), bytes, &writeReason)) {
        ::unlink(temp.constData());
        if (reason)
            *reason = writeReason;
        return false;
    }
    if (::fsync(fd.get()) != 0)
        return abandon(errno);
    if (const int error = fd.Close())
        return abandon(error);

    if (options.createNew) {
        if (!PublishNew(temp, path, reason, writtenPath)) {
            ::unlink(temp.constData());
            return false;
        }
    } else if (::rename(temp.constData(), targetName.constData()) != 0) {
        return abandon(errno);
    }
    SyncFolder(QFileInfo(target).absolutePath());
    return true;
}

} // namespace corvina
