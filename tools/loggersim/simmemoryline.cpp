#include "simmemoryline.h"

#include "serialport.h"

#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace corvina {

qint64 SimLinkClock::SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(m_Clock.Now().time_since_epoch()).count();
}

class SimMemoryLine : public detail::CPortLine {
public:
    SimMemoryLine(std::shared_ptr<SimMemoryEnd> end, int generation)
        : m_pEnd(std::move(end)), m_End(*m_pEnd), m_nGeneration(generation) {}

    ~SimMemoryLine() override {
        std::lock_guard lock(m_End.m_Mutex);
        if (m_nGeneration == m_End.m_nGeneration)
            m_End.m_bOpen = false;
    }

    uint32_t ApplyLineSettings(const detail::LineSettings& settings) override {
        // The same settings a terminal takes.
        termios tio{};
        if (const uint32_t error = detail::PlatformMakeLineSettings(tio, settings))
            return error;
        std::lock_guard lock(m_End.m_Mutex);
        if (const uint32_t error = CheckLocked())
            return error;
        m_nBaud = int(settings.Baud);
        return 0;
    }

    uint32_t Read(void* buf, uint32_t n, int64_t waitMicroseconds, uint32_t& got) override {
        got = 0;
        std::lock_guard lock(m_End.m_Mutex);
        CLinkClock& clock = (*m_End.m_pClock);
        const CLinkClock::TimePoint deadline =
            waitMicroseconds < 0 ? CLinkClock::TimePoint::max()
                                 : clock.Now() + std::chrono::microseconds(waitMicroseconds);
        for (;;) {
            if (const uint32_t error = CheckLocked())
                return error;
            m_End.m_Protocol.Poll(Output(clock.Now()));
            ArriveLocked();
            if (!m_Arrived.isEmpty()) {
                got = uint32_t(std::min<qsizetype>(n, m_Arrived.size()));
                std::memcpy(buf, m_Arrived.constData(), got);
                m_Arrived.remove(0, got);
                return 0;
            }
            const CLinkClock::TimePoint now = clock.Now();
            if (now >= deadline)
                return 0;
            CLinkClock::TimePoint next = deadline;
            if (!m_Scheduled.empty())
                next = std::min(next, m_Scheduled.front().start + m_Scheduled.front().byteTime);
            const qint64 due = m_End.m_Protocol.NextDueMs();
            if (due != std::numeric_limits<qint64>::max())
                next = std::min(next, CLinkClock::TimePoint(std::chrono::milliseconds(due)));
            // Nothing will ever come and the read has no limit: let time run.
            if (next == CLinkClock::TimePoint::max())
                next = now + std::chrono::seconds(1);
            clock.SleepFor(
                std::max(next - now, CLinkClock::Duration(std::chrono::microseconds(1))));
        }
    }

    uint32_t Write(const void* buf, uint32_t n, int64_t, uint32_t& put) override {
        put = 0;
        std::lock_guard lock(m_End.m_Mutex);
        if (const uint32_t error = CheckLocked())
            return error;
        // The logger has the bytes once they have crossed the line; it
        // answers after the last of them.
        m_End.m_Protocol.Feed(static_cast<const char*>(buf), n, m_nBaud,
                              Output((*m_End.m_pClock).Now() + ByteTime() * n));
        put = n;
        if (m_End.m_nUnplugAfter > 0 &&
            m_End.m_Protocol.ReceivedCommands().size() >= m_End.m_nUnplugAfter) {
            m_End.m_nUnplugAfter = 0;
            m_End.UnplugLocked();
            if (m_End.m_Pulled)
                m_End.m_Pulled();
        }
        return 0;
    }

    uint32_t PurgeReceive() override {
        std::lock_guard lock(m_End.m_Mutex);
        if (const uint32_t error = CheckLocked())
            return error;
        ArriveLocked();
        m_Arrived.clear();
        return 0;
    }

    uint32_t Drain() override {
        std::lock_guard lock(m_End.m_Mutex);
        return CheckLocked();
    }

    CLinkClock* Clock() const override { return m_End.m_pClock.get(); }

private:
    uint32_t CheckLocked() const {
        return m_End.m_bPlugged && m_nGeneration == m_End.m_nGeneration ? 0 : EIO;
    }

    // A byte's time on the line at its bit rate: start, 8 data and stop
    // bits. Nothing before the line has a rate.
    CLinkClock::Duration ByteTime() const {
        using namespace std::chrono;
        return m_nBaud > 0
                   ? duration_cast<CLinkClock::Duration>(nanoseconds(10'000'000'000LL) / m_nBaud)
                   : CLinkClock::Duration::zero();
    }

    // What the logger sends starts after its pause, once what it sent before
    // has gone (it talks one piece at a time) and not before from; each byte
    // then takes its time on the line, as on a cable.
    SimProtocol::Output Output(CLinkClock::TimePoint from) {
        return [this, from](const SimChunk& chunk) {
            const CLinkClock::TimePoint start =
                std::max(from, m_Tail) + std::chrono::milliseconds(chunk.pauseMs);
            const CLinkClock::Duration byteTime = ByteTime();
            m_Tail = start + byteTime * chunk.bytes.size();
            m_Scheduled.push_back({start, byteTime, chunk.bytes});
            return true;
        };
    }

    // Moves every byte that has crossed the line by now to m_Arrived.
    void ArriveLocked() {
        const CLinkClock::TimePoint now = (*m_End.m_pClock).Now();
        while (!m_Scheduled.empty()) {
            Piece& piece = m_Scheduled.front();
            if (piece.byteTime == CLinkClock::Duration::zero()) {
                if (piece.start > now)
                    return;
                m_Arrived += piece.bytes;
                m_Scheduled.pop_front();
                continue;
            }
            if (piece.start + piece.byteTime > now)
                return;
            const qsizetype crossed =
                std::min<qsizetype>(piece.bytes.size(), (now - piece.start) / piece.byteTime);
            m_Arrived += piece.bytes.left(crossed);
            piece.bytes.remove(0, crossed);
            piece.start += piece.byteTime * crossed;
            if (piece.bytes.isEmpty())
                m_Scheduled.pop_front();
        }
    }

    // Bytes on their way to the PC: the first starts at start.
    struct Piece {
        CLinkClock::TimePoint start;
        CLinkClock::Duration byteTime;
        QByteArray bytes;
    };

    std::shared_ptr<SimMemoryEnd> m_pEnd;
    SimMemoryEnd& m_End;
    const int m_nGeneration;
    int m_nBaud = 0;
    std::deque<Piece> m_Scheduled;
    CLinkClock::TimePoint m_Tail{};
    QByteArray m_Arrived;
};

SimMemoryEnd::SimMemoryEnd(SimProtocol& protocol, std::shared_ptr<CLinkClock> clock)
    : m_Protocol(protocol), m_pClock(std::move(clock)) {}

std::unique_ptr<detail::CPortLine> SimMemoryEnd::Open(uint32_t& error) {
    std::lock_guard lock(m_Mutex);
    if (!m_bPlugged) {
        error = ENOENT;
        return nullptr;
    }
    if (m_bOpen) {
        error = kSerialAccessDenied;
        return nullptr;
    }
    m_bOpen = true;
    return std::make_unique<SimMemoryLine>(shared_from_this(), m_nGeneration);
}

void SimMemoryEnd::Plug() {
    std::lock_guard lock(m_Mutex);
    m_bPlugged = true;
}

void SimMemoryEnd::Unplug() {
    // Under the lock, so that a port reading on another thread is not in the
    // middle of the protocol while its line goes down.
    std::lock_guard lock(m_Mutex);
    UnplugLocked();
}

void SimMemoryEnd::UnplugAfter(qsizetype commands, std::function<void()> pulled) {
    std::lock_guard lock(m_Mutex);
    m_nUnplugAfter = commands;
    m_Pulled = std::move(pulled);
}

void SimMemoryEnd::UnplugLocked() {
    m_bPlugged = false;
    m_bOpen = false;
    ++m_nGeneration;
    m_Protocol.End();
}

} // namespace corvina
