/*
 * Implements the two clocks a port can run on. The real one reads steady_clock, blocks the thread
 * to sleep, and takes its calendar time from system_clock. The virtual one keeps its steady time
 * in an atomic counter that only sleeps and AdvanceTo move forward, and its calendar time is the
 * real one at construction plus that counter's advance.
 */
#include "linkclock.h"

#include <thread>

namespace corvina {

namespace {

class CRealLinkClock : public CLinkClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void SleepFor(Duration d) override {
        if (d > Duration::zero())
            std::this_thread::sleep_for(d);
    }
    qint64 EpochUs() override {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
};

} // namespace

void CLinkClock::SleepUntilEpochUs(qint64 epochUs) {
    // A target already passed gives a negative duration, which both SleepFor overrides ignore, so
    // the call returns at once.
    SleepFor(std::chrono::microseconds(epochUs - EpochUs()));
}

CLinkClock& RealLinkClock() {
    static CRealLinkClock clock;
    return clock;
}

CVirtualClock::CVirtualClock()
    : m_nNow(std::chrono::steady_clock::now().time_since_epoch().count()),
      m_nEpochAtStartUs(RealLinkClock().EpochUs()), m_nStart(m_nNow.load()) {}

CLinkClock::TimePoint CVirtualClock::Now() {
    return TimePoint(Duration(m_nNow.load()));
}

void CVirtualClock::SleepFor(Duration d) {
    if (d > Duration::zero())
        m_nNow.fetch_add(d.count());
}

qint64 CVirtualClock::EpochUs() {
    const Duration elapsed(m_nNow.load() - m_nStart);
    return m_nEpochAtStartUs +
           std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
}

void CVirtualClock::AdvanceTo(TimePoint t) {
    Duration::rep now = m_nNow.load();
    const Duration::rep target = t.time_since_epoch().count();
    // On failure compare_exchange_weak reloads now, so a concurrent sleep that moved the clock
    // past target ends the loop instead of being rolled back.
    while (now < target && !m_nNow.compare_exchange_weak(now, target)) {
    }
}

} // namespace corvina
