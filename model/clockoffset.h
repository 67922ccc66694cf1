// How far the logger's clock was from this PC's when it was last read.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace corvina {

// The logger's clock minus the PC's, in seconds: negative when the logger is
// behind. The true offset lies within offsetS ± uncertaintyS. Not part of a
// configuration file: it describes the logger as last read, like its date
// and time texts.
struct ClockOffset {
    bool valid = false;
    double offsetS = 0.0;
    double uncertaintyS = 0.0;
    // The PC's time of the reading (milliseconds since 1970 UTC).
    int64_t measuredAtMs = 0;
    // True when the reading caught the logger's second changing.
    bool precise = false;
};

// The clock in words: "2.4 s behind this PC, ±0.2 s", "0.3 s ahead of this
// PC, ±0.6 s", "in step with this PC, ±0.1 s" when it rounds to 0.0 s;
// offsets of two minutes and more add hours and minutes ("(1 h 5 min)").
// The uncertainty is rounded up to a tenth of a second, never shown as 0.
// Empty for an invalid offset.
QString ClockOffsetText(const ClockOffset& offset);

// A one-line record of an offset for stored files (a history trailer):
//     "-93.412 s ±0.061 s at 2026-12-13T01:12:13.120Z"
// with the signed offset (logger minus PC), the uncertainty and the PC's
// time of the reading in UTC. ParseClockOffsetRecord reads it back (the
// precise flag is not recorded); nothing for any other text.
QString ClockOffsetRecord(const ClockOffset& offset);
std::optional<ClockOffset> ParseClockOffsetRecord(QStringView record);

// How fast the logger's clock gains (positive) or loses against the PC's,
// in seconds per day, from two readings with no setting of the clock
// between them. Nothing when either is invalid or they lie less than an
// hour apart (the readings' uncertainty would swamp the drift).
struct ClockDrift {
    double secondsPerDay = 0.0;
    double uncertaintySecondsPerDay = 0.0;
};
std::optional<ClockDrift> ClockDriftBetween(const ClockOffset& earlier, const ClockOffset& later);

} // namespace corvina
