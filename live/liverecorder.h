// Recording live rows to a CSV file as they arrive.
//
// The file starts with a header: the table's captions (Date, Time, the data
// columns) and "Received", the PC's time of reception in ISO 8601 with its
// UTC offset ("2026-12-12T20:01:02.345+01:00"). Then one line per row, in
// order of arrival, written through CCsvWriter::File() and handed to the
// operating system before the next row is written: a crash of the program or
// an unplugged cable loses at most the row in progress. The recording keeps
// every row, however many the table has dropped meanwhile.
//
// A write that fails (disk full, the file's medium gone) ends the recording:
// the file is cut back to its last whole line where the system allows,
// Write returns false, ErrorText() says why, and later rows are not
// written. The caller goes on showing rows.
#pragma once

#include "csvwriter.h"
#include "liverows.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

namespace corvina {

class CLiveRecorder {
public:
    static constexpr char kReceivedCaption[] = "Received";

    // Creates (or replaces) the file at path and writes the header. False,
    // with ErrorText() set, when the file cannot be created or written.
    bool Start(const QString& path, const QStringList& captions);
    // The same on a device already open for writing (tests use one that
    // fails on demand); name stands for it in messages.
    bool Start(std::unique_ptr<QIODevice> device, const QString& name, const QStringList& captions);

    // Writes the rows, each one pushed out before the next. False when the
    // recording is not running or a write failed (the recording has then
    // ended). Each row gets as many cells as the header has captions.
    bool Write(const QList<LiveRow>& rows);

    // Ends the recording and closes the file; what was written stays.
    void Stop();

    bool IsRecording() const { return m_device != nullptr; }
    // The file (or the name given) of the current or last recording.
    QString Name() const { return m_strName; }
    qint64 RowsWritten() const { return m_nRows; }
    // The captions the recording was started with (without "Received").
    QStringList Captions() const { return m_captions; }
    // Why the last Start or Write failed; the system's own text.
    QString ErrorText() const { return m_strError; }

    // A reception time as written in the file.
    static QString ReceivedText(const QDateTime& when);

private:
    bool WriteBytes(const QByteArray& bytes);
    void Fail(const QString& error);

    std::unique_ptr<QIODevice> m_device;
    CCsvWriter m_writer = CCsvWriter::File();
    QString m_strName;
    QString m_strError;
    QStringList m_captions;
    int m_nColumns = 0;
    qint64 m_nRows = 0;
    qint64 m_nWholeBytes = 0; // the file's size up to its last whole line
};

} // namespace corvina
