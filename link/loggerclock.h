// The logger's clock against this PC's: reading it, estimating the offset
// with its uncertainty, and the texts that show it.
//
// The logger answers the identity query "?\r" with, among others, its date
// and time to the second. Taking the PC's time just before the command and
// just after the answer brackets the moment the logger read its clock, as
// NTP does with a single exchange. The logger's second may have begun at any
// moment of the second it shows, so one reading bounds the offset to
//     [shown - received, shown + 1 s - sent]
// (an uncertainty of half a second plus half the round trip). Readings taken
// one after the other until the shown second changes narrow the intersection
// of these bounds to about two round trips.
#pragma once

#include "clockoffset.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvina {

class CCommandExchange;

// The PC's clock in microseconds since 1970 UTC, as the exchange's port
// measures time (see CSerialPort::Clock).
int64_t PcClockUs(CCommandExchange& exchange);

// The logger's date and time ("Date dd.mm.yyyy", "Time hh:mm:ss") in an
// answer, read by the configuration parser's rules and taken as local time;
// nothing when the answer names no valid date and time. A two-digit year is
// taken as 20yy.
std::optional<QDateTime> LoggerClockInAnswer(QByteArrayView answer);

// The logger's serial number in an identity answer; empty when it names
// none.
QString SerialNumberInAnswer(QByteArrayView answer);

struct ClockReading {
    int64_t sentUs = 0;         // PC clock just before the command went out
    int64_t receivedUs = 0;     // PC clock just after its answer was complete
    int64_t loggerSecondUs = 0; // the second the logger showed, as PC-comparable time
};

// The offset that every reading allows (the intersection of their bounds),
// centred in that range; measuredAtMs is the midpoint of the last reading.
// Readings that contradict each other (the clock was set between them)
// leave only the last one. Invalid without readings.
ClockOffset EstimateClockOffset(const std::vector<ClockReading>& readings);

// The reading of one identity answer between sentUs and receivedUs.
// Nothing when the answer holds no clock.
std::optional<ClockReading> ClockReadingOf(QByteArrayView answer, int64_t sentUs,
                                           int64_t receivedUs);

// Sends "?\r" (awaiting "OK", read limit 60, as the retrieve does) with the
// PC's time taken around it; the logger must be in service mode. *result
// gets SendAndWait's result; the reading is nothing when the exchange failed
// or the answer held no clock. Port failures raise CSerialException.
std::optional<ClockReading> TimedIdentityQuery(CCommandExchange& exchange, int* result);

struct ClockMeasurement {
    int result = 0; // SendAndWait's result; 2 also for an answer without a clock
    ClockOffset offset;
    std::vector<ClockReading> readings;
    QDateTime loggerClock; // the last time the logger showed
    QString serialNumber;  // as the identity answer named it; empty when not
};

// Reads the logger's clock once or, when precise, repeats the identity query
// back to back until the second the logger shows changes (for at most about
// 2.5 s, as a stopped clock never changes it). The logger must be in
// service mode.
ClockMeasurement MeasureLoggerClock(CCommandExchange& exchange, bool precise);

} // namespace corvina
