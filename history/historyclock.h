// The logger's clock as the station history recorded it, and how fast it
// drifted between two readings.
//
// Every read a job records carries the trailer "Logger-Clock:". Since the
// offset is measured it holds the offset's record (see ClockOffsetRecord):
//     Logger-Clock: -93.412 s ±0.061 s at 2026-12-13T01:12:13.120Z
// Older commits, and reads without a measured offset, hold the logger's
// clock as it was read ("2024-03-05 09:05:07"); they are listed with that
// text and no offset.
//
// Every setting of the logger's clock is recorded with the trailer
// "Clock-Set:": the offset's record measured just after the setting, "yes"
// when none was measured, and on a send or restore that did not set it "no".
// A setting that left the file unchanged (clock --set, Set Clock, a send of
// the same configuration) is a commit of its own that changes no file. No
// drift is worked out across a setting: readings before it measured another
// setting of the clock. A send or restore recorded without the trailer (by
// an older program) may have set the clock and breaks the drift as well;
// any other commit without it did not set the clock.
#pragma once

#include "clockoffset.h"
#include "loggerconfig.h"
#include "stationhistory.h"

#include <QString>

#include <optional>
#include <vector>

namespace corvina {

// The value of the Logger-Clock trailer for a read of sys: the offset's
// record when one was measured, else the logger's clock as read, else empty.
QString LoggerClockTrailer(const SystemSettings& sys);

// What one version's Logger-Clock trailer says.
// The offset is the Logger-Clock trailer's, else the one the Clock-Set
// trailer measured after the setting.
struct VersionClock {
    QString trailer;                   // as written; empty when there is none
    std::optional<ClockOffset> offset; // when the trailer records one
    QString clockSet;                  // the Clock-Set trailer as written
};

// The value of the Clock-Set trailer: whether the job set the clock and the
// offset measured after it (when valid).
QString ClockSetTrailer(bool set, const ClockOffset& after);

// Whether the version set the logger's clock, by its Clock-Set trailer, and
// for one without the trailer by its task (see above).
bool VersionSetTheClock(const HistoryVersion& version, const VersionClock& clock);

// The clock of each of versions (as Versions lists them), in the same
// order. A commit that cannot be read counts as one without a trailer.
std::vector<VersionClock> VersionClocks(const CStationHistory& history,
                                        const std::vector<HistoryVersion>& versions);

// True for the tasks whose lines may set the logger's clock (send, restore).
bool TaskSetsTheClock(const QString& task);

// The Task trailer of a commit that records only a setting of the clock.
QString ClockSettingTaskWord();

// The drift between two versions of a logger, newest-first indices into
// versions and clocks (either order). Nothing when either has no measured
// offset, they lie too close (see ClockDriftBetween), or a version between
// them (or the newer itself) set the clock; *why then says which.
std::optional<ClockDrift> DriftBetweenVersions(const std::vector<HistoryVersion>& versions,
                                               const std::vector<VersionClock>& clocks,
                                               size_t first, size_t second, QString* why = nullptr);

// The logger's drift as the history knows it now: from the oldest reading
// since the clock was last set to the newest reading. from and to are
// indices into versions (newest first).
struct LatestDrift {
    ClockDrift drift;
    size_t from = 0; // the older reading
    size_t to = 0;   // the newer reading
};
std::optional<LatestDrift> LatestVersionDrift(const std::vector<HistoryVersion>& versions,
                                              const std::vector<VersionClock>& clocks);

// Two versions of a logger's file named as the history command names them
// (an id, HEAD~2, ...; empty: the logger's newest version), with what their
// Logger-Clock trailers say and the drift between them. A revision that
// names no commit that changed the logger has no clock (and no drift:
// driftNote says why).
struct RevisionClock {
    QString revision; // as given; "newest" for an empty one
    QString commitId; // empty when it names no commit
    VersionClock clock;
};
struct RevisionPairClock {
    RevisionClock first;
    RevisionClock second;
    std::optional<ClockDrift> drift;
    QString driftNote; // why there is no drift
};
RevisionPairClock ClocksOfRevisions(const CStationHistory& history, const QString& serialNumber,
                                    const QString& first, const QString& second);

// "gains 1.73 s/day, ±0.02 s/day", "loses 0.40 s/day, ±0.10 s/day",
// "keeps time, ±0.05 s/day" when it rounds to 0.00.
QString ClockDriftText(const ClockDrift& drift);

} // namespace corvina
