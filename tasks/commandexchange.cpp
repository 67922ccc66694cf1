/*
 * Sends a command to the logger over the serial port and collects the filtered answer in a fixed
 * buffer. It makes up to three attempts, with the protocol's scaled sleeps between the write and
 * the reads. SendAndWait drives one command: CReceiveBuffer keeps the printable bytes, CAnswerWait
 * reports silence, the session log gets the raw bytes, and the abandon flag is checked at every
 * sleep. Helper functions turn link settings into a port number and bit rate, and a command line
 * into 8-bit bytes.
 */
#include "commandexchange.h"

#include "cnumbers.h"
#include "sessionlog.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace corvina {

namespace {

// Wait after writing a command before its answer is read; the second and
// third attempt add kRetryExtraMs to give a slow logger more time.
constexpr int kCommandWaitMs = 50;
constexpr int kRetryExtraMs = 100;
constexpr int kReadGapMs = 1;
constexpr int kAttempts = 3;

bool IsAnswerByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte <= 0x7E) || byte == '\r' || byte == '\n';
}

} // namespace

void CReceiveBuffer::Clear(int bytes) {
    // Clear(0) changes nothing, not even the length; a count above the buffer size is clamped to
    // that size.
    const int n = std::clamp(bytes, 0, kReceiveBufferSize);
    std::memset(m_Bytes.data(), 0, size_t(n));
    if (n > 0) {
        // With its first byte zero the buffer holds the empty text.
        m_nLength = 0;
        m_bOverflowed = false;
    }
}

void CReceiveBuffer::AppendAnswerBytes(const char* data, int size) {
    for (int i = 0; i < size; ++i) {
        if (!IsAnswerByte(data[i]))
            continue;
        // The last byte stays zero: the text is always terminated.
        if (m_nLength >= kReceiveBufferSize - 1) {
            // The rest of this read is dropped as well, so the text keeps only its first 9999
            // bytes.
            m_bOverflowed = true;
            return;
        }
        m_Bytes[size_t(m_nLength++)] = data[i];
    }
}

bool CReceiveBuffer::Contains(QByteArrayView text) const {
    return Text().indexOf(text) >= 0;
}

CCommandExchange::CCommandExchange(CSerialPort& port, TaskPacing pacing)
    : m_Port(port), m_Pacing(pacing) {}

void CCommandExchange::CheckAbandoned() const {
    if (m_pAbandon && m_pAbandon->load())
        throw CTaskAbandoned{};
}

void CCommandExchange::Sleep(int ms) {
    CheckAbandoned();
    // For example, 50 ms at 100 percent is 50000 µs and at 10 percent is 5000 µs; the 64-bit
    // product cannot overflow.
    const auto scaled = std::chrono::microseconds(int64_t(ms) * 1000 * m_Pacing.SleepPercent / 100);
    m_Stats.sleptMicroseconds += scaled.count();
    if (scaled.count() > 0)
        m_Port.Clock().SleepFor(scaled);
}

void CCommandExchange::OpenTaskPort(const QString& portName, const QString& portSpeed) {
    OpenTaskPort(TaskPortNumber(portName), TaskBaudRate(portSpeed));
}

void CCommandExchange::OpenTaskPort(int port, uint32_t baud) {
    if (m_pLog)
        m_pLog->Note(QStringLiteral("open COM%1 %2").arg(port).arg(baud));
    m_Port.Open(port, baud, NoParity, 8, OneStopBit, NoFlowControl);
    m_Port.SetTimeouts(m_Pacing.Timeouts);
}

int CCommandExchange::SendAndWait(QByteArrayView command, QByteArrayView expected, int readLimit) {
    // extraMs is set only when an attempt runs out of reads, and it then stays set for every later
    // attempt.
    int extraMs = 0;
    bool answered = false;
    CAnswerWait wait(m_WaitReport);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int reads = 0;
        // The purge before the write keeps bytes left from an earlier command from satisfying this
        // one.
        m_Port.PurgeReceiveBuffer();
        m_Port.WriteEx(command.data(), uint32_t(command.size()));
        wait.Sent(m_Port.Clock().Now());
        if (m_pLog)
            m_pLog->Command(command);
        QByteArray heard; // only kept for the log
        m_Buffer.Clear();
        Sleep(kCommandWaitMs + extraMs);
        while (!m_Buffer.Contains(expected)) {
            Sleep(kReadGapMs);
            char chunk[kReadChunkBytes] = {};
            const uint32_t got = m_Port.ReadEx(chunk, sizeof chunk);
            wait.Read(got, m_Port.Clock().Now());
            if (got > 0)
                answered = true;
            if (got >= sizeof chunk)
                ++m_Stats.fullReads;
            else if (got > 0)
                ++m_Stats.partReads;
            else
                ++m_Stats.emptyReads;
            // The count is capped at the chunk size in case the port reports more bytes than it
            // was asked for.
            m_Buffer.AppendAnswerBytes(chunk, int(std::min<uint32_t>(got, sizeof chunk)));
            if (m_pLog)
                heard.append(chunk, qsizetype(std::min<uint32_t>(got, sizeof chunk)));
            // With readLimit 2, the third read makes reads 3 and ends the attempt, so an attempt
            // makes readLimit + 1 reads.
            if (++reads > readLimit) {
                extraMs = kRetryExtraMs;
                break;
            }
        }
        m_Port.PurgeReceiveBuffer();
        if (m_pLog && !heard.isEmpty())
            m_pLog->Answer(heard);
        if (m_Buffer.Contains(expected))
            return kResultOk;
    }
    // answered counts across all attempts: a byte in any attempt gives kResultNotExpected.
    return answered ? kResultNotExpected : kResultNoResponse;
}

int TaskPortNumber(const QString& portName) {
    return LeadingInt32(QStringView(portName).mid(3));
}

uint32_t TaskBaudRate(const QString& speed) {
    // A negative text wraps round to a rate no port accepts, as it would in C.
    return uint32_t(LeadingInt32(speed));
}

std::optional<QByteArray> ToNarrowText(QStringView line, int bufferSize) {
    // With the default size of 128, a line of 127 characters fits and a line of 128 gives nothing.
    if (line.size() > bufferSize - 1)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(line.size());
    for (const QChar c : line) {
        if (c.unicode() == 0 || c.unicode() > 0xFF)
            return std::nullopt;
        bytes.append(char(c.unicode()));
    }
    return bytes;
}

} // namespace corvina
