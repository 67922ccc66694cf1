// The simulated logger's protocol behind an in-memory line: another backend
// of the program's serial port (portline.h), with no terminal and no thread.
// What the port writes is fed to the protocol at once; what the protocol
// answers is scheduled on the line's clock and read once that clock reaches
// it: it starts after the PC's bytes have crossed the line and after the
// logger's own pause, and each byte takes its time at the port's bit rate
// (10 bits: start, 8 data, stop), as on a cable. With a CVirtualClock a
// read that would wait moves the clock to the next byte due, or to the end
// of its time-out, and returns at once: a send that takes 21 s on a cable
// takes milliseconds.
//
// One line is open at a time, as on a terminal opened exclusively: a second
// opening gives kSerialAccessDenied. After Unplug() every call of the open
// line fails with EIO and no line opens until Plug(); Unplug() also ends the
// protocol's line (SimProtocol::End). The port may use its line on one
// thread while another thread unplugs it or reads the logger's state.
// UnplugAfter() pulls the cable at an exact point of the port's talk
// instead: inside the write that completes the logger's n-th command, before
// any answer to it.
#pragma once

#include "linkclock.h"
#include "portline.h"
#include "simprotocol.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace corvina {

// A SimClock that reads a CLinkClock, so that the logger and the port
// share one time.
class SimLinkClock : public SimClock {
public:
    explicit SimLinkClock(CLinkClock& clock) : m_Clock(clock) {}
    qint64 SteadyMs() override;
    qint64 EpochMs() override { return m_Clock.EpochMs(); }

private:
    CLinkClock& m_Clock;
};

// The far end every line of one simulated logger shares.
// Lines hold it shared: a line the port still holds after the simulator is
// gone fails with EIO instead of reaching into it.
class SimMemoryEnd : public std::enable_shared_from_this<SimMemoryEnd> {
public:
    SimMemoryEnd(SimProtocol& protocol, std::shared_ptr<CLinkClock> clock);

    // Makes the line for an opening of the port (see PortLineFactory).
    std::unique_ptr<detail::CPortLine> Open(uint32_t& error);
    void Plug();
    void Unplug();
    // Unplugs the line as Unplug() does once the protocol has logged
    // `commands` commands, in the port's write that completes the last of
    // them; then calls `pulled` (on the port's thread, with the line locked:
    // it must not call back into the line). 0: never.
    void UnplugAfter(qsizetype commands, std::function<void()> pulled = {});

private:
    friend class SimMemoryLine;
    void UnplugLocked();

    SimProtocol& m_Protocol;
    std::shared_ptr<CLinkClock> m_pClock;
    std::mutex m_Mutex;
    bool m_bPlugged = true;
    bool m_bOpen = false;
    int m_nGeneration = 0; // counts Unplug()s: an older line is dead
    qsizetype m_nUnplugAfter = 0;
    std::function<void()> m_Pulled;
};

} // namespace corvina
