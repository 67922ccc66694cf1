// A transcript of the talk with the logger: which task ran on which port at
// which speed, every command sent and every answer received, and the result.
//
// Each entry is one line, "hh:mm:ss.zzz " first:
//   19:47:33.120 send COM7 115200
//   19:47:33.121 open COM7 115200
//   19:47:33.180 > Service\r
//   19:47:33.290 < Service\r\r\nService mode started\r\n
//   19:48:01.502 result 0
// Command and answer bytes outside printable ASCII are escaped (\r, \n, \t,
// \\ and \xHH), so a line of the log is always one line of text. The values
// of the SIM PIN and the passwords are written as "****" in every entry (sent,
// answered or noted; see MaskSecretLines): a log kept for weeks in the
// user's folder must not hold them. The log is created 0600 in folders 0700.
//
// Writing is cheap: lines go into the file's buffer and reach the file at
// Flush() or Close(), never with an fsync, so the protocol's pacing is not
// disturbed. Every call is harmless on a log that is not open.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QFile>
#include <QString>

namespace corvina {

class CSessionLog {
public:
    CSessionLog() = default;
    ~CSessionLog();
    CSessionLog(const CSessionLog&) = delete;
    CSessionLog& operator=(const CSessionLog&) = delete;

    // Opens path for appending, creating its folder. False, with the reason in
    // *error, when that is not possible.
    bool Open(const QString& path, QString* error = nullptr);
    bool IsOpen() const { return m_File.isOpen(); }
    void Close();
    void Flush();

    // One line of plain text.
    void Note(const QString& text);
    void Command(QByteArrayView bytes) { Bytes('>', bytes); }
    void Answer(QByteArrayView bytes) { Bytes('<', bytes); }

    static QByteArray Escape(QByteArrayView bytes);
    // bytes with the value of every secret line replaced by "****"
    // (MaskSecretLines).
    static QByteArray MaskSecrets(QByteArrayView bytes);

private:
    void Bytes(char direction, QByteArrayView bytes);
    void Line(QByteArrayView text);

    QFile m_File;
};

// $XDG_STATE_HOME/CorvinaSetup/logs (~/.local/state/CorvinaSetup/logs
// without it).
QString SessionLogFolder();
// <folder>/<yyyy-mm-dd>.log
QString SessionLogPath(const QString& folder, const QDate& day);
// Removes the day logs of folder that are older than days days before today.
void RemoveOldSessionLogs(const QString& folder, const QDate& today, int days = 30);

} // namespace corvina
