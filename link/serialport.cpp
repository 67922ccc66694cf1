/*
 * Carries serial traffic either through a local device, using the platform calls and m_hComm, or
 * through a CPortLine held in m_pLine, which is an offered in-memory line or a network line. Open
 * tries these in order: a factory offered for the name, then a network URL, then the platform.
 * ReadEx and WriteEx build total and interval time-outs from repeated waits measured on the line's
 * clock or the port's own clock. Every failure is traced and thrown as CSerialException. Close
 * keeps the answer time a line measured, so the next opening of the same URL can start from it.
 */
#include "serialport.h"

#include "networkline.h"
#include "portline.h"
#include "portmap.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>

namespace corvina {

CSerialPort theSerialPort;

Q_LOGGING_CATEGORY(lcLinkTrace, "corvina.link", QtWarningMsg)

namespace {

// Time left until `deadline` in whole microseconds, rounded up so that a
// wait never ends just short of it; 0 once it has passed.
int64_t MicrosecondsUntil(CLinkClock& clock, CLinkClock::TimePoint deadline) {
    // Rounding up means, for example, that 1.2 µs left becomes 2; a deadline already past gives a
    // negative count, which is clamped to 0.
    const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - clock.Now());
    return std::max<int64_t>(0, left.count());
}

// The error goes into the format's %d, and the device goes into the exception.
[[noreturn]] void TraceAndThrow(const char* format, uint32_t error, const QString& device = {}) {
    LinkTrace(format, static_cast<int>(error));
    ThrowSerialException(error, device);
}

} // namespace

void LinkTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    QString text = QString::vasprintf(format, args);
    va_end(args);
    if (text.endsWith(QLatin1Char('\n'))) {
        // Only one trailing line end is removed.
        text.chop(1); // the debug output ends every message with its own line end
    }
    qCDebug(lcLinkTrace).noquote() << text;
}

CSerialException::CSerialException(uint32_t error, const QString& device)
    : m_dwError(error), m_strDevice(device) {
    // snprintf cuts the text to fit m_szWhat and always ends it with a zero.
    std::snprintf(m_szWhat, sizeof m_szWhat, "serial port error %u", error);
}

QString CSerialException::GetErrorMessage() const {
    return detail::PlatformErrorText(m_dwError);
}

void ThrowSerialException(uint32_t error, const QString& device) {
    // An error of 0 means "use the platform's last error", so a caller can pass 0 right after a
    // failed platform call.
    if (error == 0) {
        error = detail::PlatformLastError();
    }
    LinkTrace("Warning: throwing CSerialException for error %d\n", static_cast<int>(error));
    throw CSerialException(error, device);
}

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() {
    Close();
}

void CSerialPort::Open(int port, uint32_t baud, SerialParity parity, uint8_t dataBits,
                       SerialStopBits stopBits, SerialFlowControl flow) {
    const QString device = PortDevicePath(port);
    if (device.isEmpty()) {
        // Closing first means a failed open never leaves an earlier port open.
        Close();
        TraceAndThrow("CSerialPort::Open, Failed to open the comms port, Error:%d\n",
                      kSerialNotFound);
    }
    Open(device, baud, parity, dataBits, stopBits, flow);
}

void CSerialPort::Open(const QString& device, uint32_t baud, SerialParity parity, uint8_t dataBits,
                       SerialStopBits stopBits, SerialFlowControl flow) {
    // Every Open drops the previous device first, even when the new one then fails to open.
    Close();

    Q_ASSERT(static_cast<uint32_t>(parity) <= SpaceParity);
    Q_ASSERT(static_cast<uint32_t>(stopBits) <= TwoStopBits);
    Q_ASSERT(static_cast<uint32_t>(flow) <= XonXoffFlowControl);
    detail::LineSettings settings;
    settings.Baud = baud;
    settings.Parity = parity;
    settings.DataBits = dataBits;
    settings.StopBits = stopBits;
    settings.Flow = flow;

    // Offered lines come before the URL test and the file system, so an offer can stand in for any
    // name, including a URL.
    if (const detail::PortLineFactory offered = detail::OfferedPortLine(device)) {
        uint32_t error = 0;
        std::unique_ptr<detail::CPortLine> line = offered(error);
        // A line returned by the factory wins over any code it set. No line and no code becomes
        // ENOENT, so OpenLine still throws.
        if (line)
            error = 0;
        else if (error == 0)
            error = ENOENT;
        OpenLine(device, std::move(line), error, settings);
        return;
    }
    if (LooksLikeNetworkUrl(device)) {
        OpenNetwork(device, settings);
        return;
    }

    if (const uint32_t error = detail::PlatformOpen(device.toLocal8Bit(), m_hComm)) {
        // The handle is reset, so IsOpen() is false after a failed open.
        m_hComm = detail::kInvalidPortHandle;
        TraceAndThrow("CSerialPort::Open, Failed to open the comms port, Error:%d\n", error,
                      device);
    }
    // The time-outs go back to their defaults on each open; the caller sets them again afterwards.
    m_Timeouts = SerialTimeouts{};

    bool failedWriting = false;
    if (const uint32_t error =
            detail::PlatformApplyLineSettings(m_hComm, settings, failedWriting)) {
        // failedWriting only picks the message; the same error is thrown either way.
        TraceAndThrow(failedWriting
                          ? "CSerialPort::SetState, Failed in call to SetCommState, Error:%d\n"
                          : "CSerialPort::GetState, Failed in call to GetCommState, Error:%d\n",
                      error);
    }
}

void CSerialPort::OpenNetwork(const QString& url, const detail::LineSettings& settings) {
    const std::optional<NetworkPortUrl> parsed = ParseNetworkUrl(url);
    if (!parsed) {
        // A URL that cannot be parsed fails with EINVAL before any connection is tried.
        TraceAndThrow("CSerialPort::Open, Failed to open the comms port, Error:%d\n", EINVAL, url);
    }
    std::unique_ptr<detail::CNetworkLine> line;
    const uint32_t error = detail::CNetworkLine::Open(*parsed, line);
    OpenLine(url, std::move(line), error, settings);
}

void CSerialPort::OpenLine(const QString& device, std::unique_ptr<detail::CPortLine> line,
                           uint32_t error, const detail::LineSettings& settings) {
    // On error, m_pLine is never set, so the port stays closed.
    if (error) {
        TraceAndThrow("CSerialPort::Open, Failed to open the comms port, Error:%d\n", error,
                      device);
    }
    m_pLine = std::move(line);
    // Only a reopening of the URL learnt at the last Close gets that answer time as its start.
    if (m_LearntUrl == device)
        m_pLine->SeedAnswerTime(m_nLearntAnswerMs);
    m_Timeouts = SerialTimeouts{};
    if (const uint32_t error = m_pLine->ApplyLineSettings(settings)) {
        TraceAndThrow("CSerialPort::SetState, Failed in call to SetCommState, Error:%d\n", error,
                      device);
    }
}

CLinkClock& CSerialPort::Clock() const {
    if (m_pLine) {
        if (CLinkClock* clock = m_pLine->Clock())
            return *clock;
    }
    // Priority order: the open line's clock, then m_pClock, then the real clock.
    return m_pClock ? *m_pClock : RealLinkClock();
}

QString CSerialPort::NetworkUrl() const {
    return m_pLine ? m_pLine->NetworkUrl() : QString();
}

int CSerialPort::NetworkRoundTripMs() const {
    return m_pLine ? m_pLine->RoundTripMs() : 0;
}

int CSerialPort::NetworkAnswerDelayMs() const {
    return m_pLine ? m_pLine->AnswerDelayMs() : 0;
}

void CSerialPort::ForgetNetworkTiming() {
    m_nLearntAnswerMs = -1;
    m_LearntUrl.clear();
}

QString CSerialPort::FailureDevice() const {
    // Only a network line gives a device for the exception, so errors on a local device carry an
    // empty device.
    return NetworkUrl();
}

void CSerialPort::Close() {
    if (m_pLine) {
        // Only a line that measured an answer time (0 or more) replaces the learnt value. The
        // early return is there because a line never has a platform handle to close.
        if (m_pLine->AnswerTimeMs() >= 0) {
            m_nLearntAnswerMs = m_pLine->AnswerTimeMs();
            m_LearntUrl = m_pLine->NetworkUrl();
        }
        m_pLine.reset();
        return;
    }
    if (!IsOpen()) {
        return;
    }
    const uint32_t error = detail::PlatformClose(m_hComm);
    m_hComm = detail::kInvalidPortHandle;
    // A close error is only traced, never thrown, and the handle is marked invalid either way.
    if (error) {
        LinkTrace("CSerialPort::Close, Failed to close up the comms port, Error:%d\n",
                  static_cast<int>(error));
    }
}

void CSerialPort::SetTimeouts(const SerialTimeouts& timeouts) {
    Q_ASSERT(IsOpen());
    // Checked again because Q_ASSERT does nothing in release builds; a closed port gets EBADF.
    if (!IsOpen()) {
        TraceAndThrow("CSerialPort::SetTimeouts, Failed in call to SetCommTimeouts, Error:%d\n",
                      EBADF);
    }
    m_Timeouts = timeouts;
}

uint32_t CSerialPort::ReadEx(void* buf, uint32_t n) {
    Q_ASSERT(IsOpen());
    auto* bytes = static_cast<unsigned char*>(buf);
    CLinkClock& clock = Clock();
    const auto start = clock.Now();
    // Total = multiplier × n + constant, in 64 bits. For example, 10 ms per byte, 100 ms constant
    // and n = 50 give 600 ms, and a network delay of 40 ms makes it 640 ms.
    uint64_t totalMs =
        uint64_t{m_Timeouts.ReadTotalTimeoutMultiplier} * n + m_Timeouts.ReadTotalTimeoutConstant;
    // An answer over the network comes a round trip later than over a
    // cable; a serial device keeps its time-outs exactly.
    if (totalMs != 0 && m_pLine) {
        // Nothing is added when the total is 0, because 0 means no total limit at all.
        totalMs += uint64_t(m_pLine->AnswerDelayMs());
    }
    const auto totalDeadline = start + std::chrono::milliseconds(totalMs);
    const auto interval = std::chrono::milliseconds(m_Timeouts.ReadIntervalTimeout);

    uint32_t got = 0;
    CLinkClock::TimePoint lastByte;
    while (got < n) {
        int64_t wait = -1; // no limit
        if (totalMs != 0) {
            wait = MicrosecondsUntil(clock, totalDeadline);
            // When the total runs out, the bytes read so far are returned. A time-out is not an
            // error and throws nothing.
            if (wait == 0) {
                break;
            }
        }
        // The interval limit starts only after the first byte and counts from the latest byte. For
        // example, with a 20 ms interval and the last byte at 100 ms, the pause ends at 120 ms, or
        // sooner if the total limit is nearer.
        if (interval.count() != 0 && got > 0) {
            const int64_t pause = MicrosecondsUntil(clock, lastByte + interval);
            if (pause == 0) {
                break;
            }
            wait = wait < 0 ? pause : std::min(wait, pause);
        }
        uint32_t chunk = 0;
        const uint32_t error =
            m_pLine ? m_pLine->Read(bytes + got, n - got, wait, chunk)
                    : detail::PlatformRead(m_hComm, bytes + got, n - got, wait, chunk);
        if (error) {
            TraceAndThrow("CSerialPort::ReadEx, Failed in call to ReadFileEx, Error:%d\n", error,
                          FailureDevice());
        }
        // A read that returns no bytes leaves lastByte alone, and the loop checks both deadlines
        // again.
        if (chunk != 0) {
            got += chunk;
            lastByte = clock.Now();
        }
    }
    return got;
}

uint32_t CSerialPort::WriteEx(const void* buf, uint32_t n) {
    Q_ASSERT(IsOpen());
    const auto* bytes = static_cast<const unsigned char*>(buf);
    // Same formula as for reading, with no network delay added.
    const uint64_t totalMs =
        uint64_t{m_Timeouts.WriteTotalTimeoutMultiplier} * n + m_Timeouts.WriteTotalTimeoutConstant;
    CLinkClock& clock = Clock();
    const auto deadline = clock.Now() + std::chrono::milliseconds(totalMs);

    uint32_t put = 0;
    // Without a time-out one call hands over everything; the loop is for
    // the time-out, which may need several rounds of waiting for room.
    while (put < n) {
        int64_t wait = -1;
        if (totalMs != 0) {
            wait = MicrosecondsUntil(clock, deadline);
            if (wait == 0) {
                break;
            }
        }
        uint32_t chunk = 0;
        const uint32_t error =
            m_pLine ? m_pLine->Write(bytes + put, n - put, wait, chunk)
                    : detail::PlatformWrite(m_hComm, bytes + put, n - put, wait, chunk);
        if (error) {
            TraceAndThrow("CSerialPort::WriteEx, Failed in call to WriteFileEx, Error:%d\n", error,
                          FailureDevice());
        }
        put += chunk;
    }
    return put;
}

void CSerialPort::PurgeReceiveBuffer() {
    Q_ASSERT(IsOpen());
    // Discards unread input, through the line when one is open and otherwise through the platform.
    const uint32_t error =
        m_pLine ? m_pLine->PurgeReceive() : detail::PlatformPurgeReceive(m_hComm);
    if (error) {
        TraceAndThrow("CSerialPort::Purge, Failed in call to PurgeComm, Error:%d\n", error,
                      FailureDevice());
    }
}

void CSerialPort::Flush() {
    Q_ASSERT(IsOpen());
    // Waits until written data has gone out, by the same choice of line or platform.
    const uint32_t error = m_pLine ? m_pLine->Drain() : detail::PlatformDrain(m_hComm);
    if (error) {
        TraceAndThrow("CSerialPort::Flush, Failed in call to FlushFileBuffers, Error:%d\n", error,
                      FailureDevice());
    }
}

} // namespace corvina
