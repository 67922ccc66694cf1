// A line a CSerialPort reads and writes through instead of a local terminal:
// a network connection (networkline.h), or a line a test process offers in
// memory. Every call returns 0 or an error code, as the platform calls of
// serialport_platform.h do, with the same meaning of the waits.
//
// Lines in memory are offered under a device name with OfferPortLine(); the
// port opens such a device through the offered factory before it looks at
// the file system. Nothing in the program or the tool offers any.
#pragma once

#include "serialport_platform.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace corvina {
class CLinkClock;
}

namespace corvina::detail {

class CPortLine {
public:
    virtual ~CPortLine() = default;

    virtual uint32_t ApplyLineSettings(const LineSettings& settings) = 0;
    virtual uint32_t Read(void* buf, uint32_t n, int64_t waitMicroseconds, uint32_t& got) = 0;
    virtual uint32_t Write(const void* buf, uint32_t n, int64_t waitMicroseconds,
                           uint32_t& put) = 0;
    virtual uint32_t PurgeReceive() = 0;
    virtual uint32_t Drain() = 0;

    // The smallest round trip to the other end in milliseconds; 0 where the
    // line has none worth counting.
    virtual int RoundTripMs() const { return 0; }
    // The smallest time from a write to the first byte of its answer, in
    // milliseconds; -1 while none was measured or where the line has none.
    virtual int AnswerTimeMs() const { return -1; }
    // Starts from an answer time measured on an earlier opening of the same
    // device; lines without one ignore it.
    virtual void SeedAnswerTime(int ms) { (void)ms; }
    // How much later than over a cable an answer comes; 0 for a cable.
    virtual int AnswerDelayMs() const { return RoundTripMs(); }
    // The URL of a network line; empty for other lines.
    virtual QString NetworkUrl() const { return {}; }
    // The clock the port measures its time-outs on while this line is open;
    // nullptr: the port's own.
    virtual CLinkClock* Clock() const { return nullptr; }
};

// Makes a new line for an opening of `device`, or sets an error code and
// returns nothing.
using PortLineFactory = std::function<std::unique_ptr<CPortLine>(uint32_t& error)>;

// From now on, opening `device` opens a line from `factory`; an empty
// factory takes the offer back. Thread-safe.
void OfferPortLine(const QString& device, PortLineFactory factory);

// The factory offered for `device`, if any.
PortLineFactory OfferedPortLine(const QString& device);

} // namespace corvina::detail
