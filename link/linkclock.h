// The time a serial port and the command exchange run on: the port's read
// and write time-outs are measured with Now(), and the exchange's fixed
// pauses go to SleepFor(). The program and the tool use the real clock; a
// test that drives the port through an in-memory line can give it a
// CVirtualClock, on which every wait ends at once and time jumps ahead.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>

namespace corvina {

class CLinkClock {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~CLinkClock() = default;
    virtual TimePoint Now() = 0;
    // Returns after d has passed on this clock (at once for d <= 0).
    virtual void SleepFor(Duration d) = 0;
    // The calendar time on this clock, microseconds since 1970 UTC.
    virtual qint64 EpochUs() = 0;
    // The same in milliseconds.
    qint64 EpochMs() { return EpochUs() / 1000; }
    // Returns once the calendar time on this clock reaches epochUs (at once
    // when it has).
    void SleepUntilEpochUs(qint64 epochUs);
};

// std::chrono::steady_clock, sleeping the calling thread.
CLinkClock& RealLinkClock();

// A clock that only moves when someone waits on it: SleepFor() adds its
// duration and returns at once. Its calendar time starts at the real one
// and moves with it. Only for a port whose line reads wait on this clock
// too (a terminal's reads wait in real time and would never see it move).
// Thread-safe.
class CVirtualClock : public CLinkClock {
public:
    CVirtualClock();
    TimePoint Now() override;
    void SleepFor(Duration d) override;
    qint64 EpochUs() override;
    // Moves the clock to t, if that is ahead of it.
    void AdvanceTo(TimePoint t);

private:
    std::atomic<Duration::rep> m_nNow;
    qint64 m_nEpochAtStartUs;
    Duration::rep m_nStart;
};

} // namespace corvina
