/*
 * Writes a per-day transcript of a task's traffic. Open creates the folders through MakeFolders,
 * then opens the file append-only with mode 0600 through a raw descriptor that the QFile member
 * then owns. Note and Bytes mask the secret lines, escape the bytes and hand the text to Line,
 * which puts the clock time in front and writes into QFile's buffer. Each writer returns early
 * while no file is open. The free functions choose the folder, build the day's path and remove
 * dated logs past a cutoff.
 */
#include "sessionlog.h"

#include "safewrite.h"
#include "secretfields.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvina {

CSessionLog::~CSessionLog() {
    Close();
}

bool CSessionLog::Open(const QString& path, QString* error) {
    // Reopening first releases the previous file's handle, so a second Open on another path leaves
    // no descriptor behind.
    Close();
    // The error is filled only when the caller passed a pointer, and the lambda always yields
    // false, so each failure path is a single return.
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Cannot write the log %1: %2").arg(path, reason);
        return false;
    };
    // The log names the port, the logger and its commands: 0700 folders and
    // a 0600 file from the first byte, as for the backups.
    QString reason;
    if (!MakeFolders(QFileInfo(path).absolutePath(), true, &reason))
        return fail(reason);
    // Opening with open(2) instead of QFile applies mode 0600 at creation, and O_APPEND keeps
    // every write at the end even when another process appends to the same day's file.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    // A log an older version left readable by everyone is closed to others now.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    // With AutoCloseHandle the descriptor closes together with QFile; when QFile refuses it, the
    // descriptor is still ours to close.
    if (!m_File.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(m_File.errorString());
    }
    return true;
}

void CSessionLog::Close() {
    if (m_File.isOpen())
        m_File.close();
}

void CSessionLog::Flush() {
    if (m_File.isOpen())
        m_File.flush();
}

void CSessionLog::Note(const QString& text) {
    // Notes carry the logger's lines too (the unanswered commands).
    Line(Escape(MaskSecrets(text.toUtf8())));
}

void CSessionLog::Bytes(char direction, QByteArrayView bytes) {
    if (!m_File.isOpen())
        return;
    QByteArray text;
    // Two extra bytes cover the direction character and the space; escaping can make the text
    // longer still.
    text.reserve(bytes.size() + 2);
    text += direction;
    text += ' ';
    text += Escape(MaskSecrets(bytes));
    Line(text);
}

void CSessionLog::Line(QByteArrayView text) {
    if (!m_File.isOpen())
        return;
    // The format carries its own trailing space, giving a prefix such as "19:47:33.120 ".
    QByteArray line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")).toLatin1();
    line += text;
    line += '\n';
    // The line only enters QFile's buffer; it reaches the file at Flush or Close.
    m_File.write(line);
}

QByteArray CSessionLog::MaskSecrets(QByteArrayView bytes) {
    return MaskSecretLines(bytes);
}

// Example: the bytes O, K, CR, LF, 0x01 become the text OK\r\n\x01. A literal backslash is
// doubled, so every backslash in the output starts an escape.
QByteArray CSessionLog::Escape(QByteArrayView bytes) {
    static const char kHex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (b >= 0x20 && b <= 0x7E) {
                out += c;
            } else {
                out += "\\x";
                // High nibble first: 0xE9 gives \xe9.
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            }
        }
    }
    return out;
}

QString SessionLogFolder() {
    // A relative XDG_STATE_HOME is ignored, just as an unset one is.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/CorvinaSetup/logs");
}

QString SessionLogPath(const QString& folder, const QDate& day) {
    return QDir(folder).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) +
                                 QStringLiteral(".log"));
}

void RemoveOldSessionLogs(const QString& folder, const QDate& today, int days) {
    // The comparison below is strict, so with days 30 a log named exactly 30 days before today is
    // kept.
    const QDate oldest = today.addDays(-days);
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        // chopped(4) removes ".log"; names that do not parse as yyyy-MM-dd give an invalid date
        // and are never removed.
        const QDate day = QDate::fromString(name.chopped(4), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && day < oldest)
            QFile::remove(dir.filePath(name));
    }
}

} // namespace corvina
