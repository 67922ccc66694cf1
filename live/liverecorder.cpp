#include "liverecorder.h"

#include <QFile>
#include <QFileDevice>

namespace corvina {

QString CLiveRecorder::ReceivedText(const QDateTime& when) {
    // Local time with its offset: "Z" would hide the time the user saw.
    const QDateTime local = when.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

bool CLiveRecorder::Start(const QString& path, const QStringList& captions) {
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: every row goes to the system with its own write.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_strName = path;
        m_strError = file->errorString();
        return false;
    }
    return Start(std::move(file), path, captions);
}

bool CLiveRecorder::Start(std::unique_ptr<QIODevice> device, const QString& name,
                          const QStringList& captions) {
    Stop();
    m_strName = name;
    m_strError.clear();
    m_nRows = 0;
    m_nWholeBytes = 0;
    m_nColumns = static_cast<int>(captions.size());
    m_captions = captions;
    m_device = std::move(device);
    return WriteBytes(m_writer.Utf8Line(captions + QStringList{QLatin1String(kReceivedCaption)}));
}

bool CLiveRecorder::Write(const QList<LiveRow>& rows) {
    for (const LiveRow& row : rows) {
        if (!m_device)
            return false;
        QStringList cells{row.Date, row.Time};
        cells += row.Values.mid(0, qMax(0, m_nColumns - 2));
        while (cells.size() < m_nColumns)
            cells << QString();
        cells << ReceivedText(row.Received.isValid() ? row.Received : QDateTime::currentDateTime());
        if (!WriteBytes(m_writer.Utf8Line(cells)))
            return false;
        ++m_nRows;
    }
    return m_device != nullptr;
}

bool CLiveRecorder::WriteBytes(const QByteArray& bytes) {
    if (m_device->write(bytes) != bytes.size()) {
        // Taken before the resize, which clears it.
        const QString reason = m_device->errorString();
        // A row cut short would read as a row with wrong values: the file
        // ends with the last whole row.
        if (auto* file = qobject_cast<QFileDevice*>(m_device.get()))
            file->resize(m_nWholeBytes);
        Fail(reason);
        return false;
    }
    // Out of the program's buffer before the next row: a file device hands
    // it to the system now.
    if (auto* file = qobject_cast<QFileDevice*>(m_device.get()); file && !file->flush()) {
        Fail(file->errorString());
        return false;
    }
    m_nWholeBytes += bytes.size();
    return true;
}

void CLiveRecorder::Fail(const QString& error) {
    m_strError = error.isEmpty() ? QStringLiteral("write error") : error;
    // What did reach the file stays; the rest of the recording is given up.
    m_device.reset();
}

void CLiveRecorder::Stop() {
    if (!m_device)
        return;
    if (auto* file = qobject_cast<QFileDevice*>(m_device.get()))
        file->flush();
    m_device->close();
    m_device.reset();
}

} // namespace corvina
