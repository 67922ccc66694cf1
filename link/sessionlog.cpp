/*
 * Keeps a timestamped text log of a session, one line per entry, each starting with the local time
 * as "HH:mm:ss.zzz ". An entry is either a note or a direction character followed by the bytes of
 * a transfer. Transfer bytes first have the values of known secret settings replaced by "****",
 * then are escaped, so every entry stays on one printable line. Open must succeed before anything
 * is written; with no file open, writing, Flush and Close do nothing. The free functions choose
 * the log folder, name one file per day and delete day files older than a given number of days.
 */
#include "sessionlog.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

namespace corvina {

CSessionLog::~CSessionLog() {
    Close();
}

bool CSessionLog::Open(const QString& path, QString* error) {
    // Any earlier file is closed first, so calling Open again switches files. Append keeps the
    // lines earlier sessions wrote to the same day's file.
    Close();
    const QString folder = QFileInfo(path).absolutePath();
    m_File.setFileName(path);
    // mkpath also succeeds when the folder already exists. The error text is built only when the
    // caller passed somewhere to put it.
    if (!QDir().mkpath(folder) || !m_File.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = QStringLiteral("Cannot write the log %1: %2").arg(path, m_File.errorString());
        return false;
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
    Line(Escape(text.toUtf8()));
}

void CSessionLog::Bytes(char direction, QByteArrayView bytes) {
    if (!m_File.isOpen())
        return;
    QByteArray text;
    // This is only a size hint: escaping can make the text longer than the bytes plus the two
    // leading characters.
    text.reserve(bytes.size() + 2);
    text += direction;
    text += ' ';
    text += Escape(MaskSecrets(bytes));
    Line(text);
}

void CSessionLog::Line(QByteArrayView text) {
    if (!m_File.isOpen())
        return;
    QByteArray line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")).toLatin1();
    line += text;
    line += '\n';
    m_File.write(line);
}

// Walks the bytes piece by piece, splitting at each CR or LF and copying the break back unchanged.
// A piece that starts with a key and has something after it keeps the key, and its rest becomes
// "****". For "Password abc\r\n": the first piece "Password abc" becomes "Password ****", then the
// '\r' is copied, the empty piece before '\n' adds nothing, and '\n' is copied. A key with nothing
// after it is kept as it is.
QByteArray CSessionLog::MaskSecrets(QByteArrayView bytes) {
    static const char* const kSecretKeys[] = {"ModemPIN ", "Password ", "PasswordConfig ",
                                              "PasswordApn "};
    QByteArray out;
    out.reserve(bytes.size());
    qsizetype start = 0;
    // The "<=" also handles the piece after the last break, which is empty when the bytes end in a
    // break.
    while (start <= bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArrayView line = bytes.sliced(start, end - start);
        QByteArrayView masked = line;
        for (const char* key : kSecretKeys) {
            const QByteArrayView k(key);
            if (line.startsWith(k) && line.size() > k.size()) {
                out += k;
                out += "****";
                masked = {};
                break;
            }
        }
        out += masked;
        if (end < bytes.size())
            out += bytes[end];
        start = end + 1;
    }
    return out;
}

// Every byte outside printable ASCII becomes a visible escape. For example 0xC3 becomes "\xc3":
// the high nibble 0xC gives 'c' and the low nibble 3 gives '3'. A literal backslash is doubled, so
// it cannot be mistaken for the start of an escape.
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
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            }
        }
    }
    return out;
}

QString SessionLogFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored like an unset one, and the default ~/.local/state is
    // used instead.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/CorvinaSetup/logs");
}

QString SessionLogPath(const QString& folder, const QDate& day) {
    // The year-month-day name sorts by date, and RemoveOldSessionLogs parses it back.
    return QDir(folder).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) +
                                 QStringLiteral(".log"));
}

void RemoveOldSessionLogs(const QString& folder, const QDate& today, int days) {
    // With days = 7 the cut-off is seven days before today; a file of exactly that day is kept,
    // and only strictly older ones go.
    const QDate oldest = today.addDays(-days);
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        // chopped(4) drops ".log". Names that do not parse as a date give an invalid QDate and are
        // left alone.
        const QDate day = QDate::fromString(name.chopped(4), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && day < oldest)
            QFile::remove(dir.filePath(name));
    }
}

} // namespace corvina
