/*
 * Reads the clock trailers of history commits and works out drift from them. VersionClocks looks
 * up each listed commit and parses its Logger-Clock and Clock-Set trailers. VersionSetTheClock
 * decides from those, or from the task, whether a version set the clock. DriftBetweenVersions and
 * LatestVersionDrift choose two measured readings with no setting between them and pass them to
 * ClockDriftBetween. ClocksOfRevisions resolves revision names to listed versions and combines
 * these steps, and ClockDriftText formats the drift.
 */
#include "historyclock.h"

#include "gitptr.h"

#include <git2.h>

#include <cmath>

namespace corvina {

QString LoggerClockTrailer(const SystemSettings& sys) {
    if (sys.LoggerClock.valid)
        return ClockOffsetRecord(sys.LoggerClock);
    // Only the year and the hour are checked; the other parts go into the text as they are, giving
    // e.g. "2024-03-05 09:05:07".
    if (sys.DateYear.isEmpty() || sys.TimeHour.isEmpty())
        return {};
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(sys.DateYear, sys.DateMonth, sys.DateDay, sys.TimeHour, sys.TimeMinute,
             sys.TimeSecond);
}

std::vector<VersionClock> VersionClocks(const CStationHistory& history,
                                        const std::vector<HistoryVersion>& versions) {
    // Sized up front so each index matches versions. A commit whose id does not parse, or that
    // cannot be looked up, keeps an empty entry with no offset.
    std::vector<VersionClock> clocks(versions.size());
    git_repository* repo = history.Repository();
    if (!repo)
        return clocks;
    for (size_t i = 0; i < versions.size(); ++i) {
        git_oid oid;
        const QByteArray id = versions[i].commitId.toLatin1();
        git_commit* commit = nullptr;
        if (git_oid_fromstrn(&oid, id.constData(), size_t(id.size())) != 0 ||
            git_commit_lookup(&commit, repo, &oid) != 0)
            continue;
        // Frees the commit at the end of each iteration.
        const CommitPtr owned(commit);
        VersionClock& clock = clocks[i];
        clock.trailer = CommitTrailer(git_commit_message(commit), "Logger-Clock").trimmed();
        clock.offset = ParseClockOffsetRecord(clock.trailer);
        clock.clockSet = CommitTrailer(git_commit_message(commit), "Clock-Set").trimmed();
        // When Logger-Clock records no offset, the offset measured after a setting serves instead.
        if (!clock.offset)
            clock.offset = ParseClockOffsetRecord(clock.clockSet);
    }
    return clocks;
}

bool TaskSetsTheClock(const QString& task) {
    // An exact, case-sensitive comparison.
    return task == QLatin1String("send") || task == QLatin1String("restore");
}

QString ClockSettingTaskWord() {
    return QStringLiteral("set clock");
}

QString ClockSetTrailer(bool set, const ClockOffset& after) {
    if (!set)
        return QStringLiteral("no");
    return after.valid ? ClockOffsetRecord(after) : QStringLiteral("yes");
}

bool VersionSetTheClock(const HistoryVersion& version, const VersionClock& clock) {
    // Without the trailer, the task decides: send, restore or the clock-setting word counts as a
    // setting.
    if (clock.clockSet.isEmpty())
        return TaskSetsTheClock(version.task) || version.task == ClockSettingTaskWord();
    // Any value other than "no", in any case, counts as a setting, whether "yes" or an offset
    // record.
    return clock.clockSet.compare(QLatin1String("no"), Qt::CaseInsensitive) != 0;
}

std::optional<ClockDrift> DriftBetweenVersions(const std::vector<HistoryVersion>& versions,
                                               const std::vector<VersionClock>& clocks,
                                               size_t first, size_t second, QString* why) {
    const auto none = [&](const QString& text) -> std::optional<ClockDrift> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    // The list is newest first, so the smaller index is the newer one. For indices 5 and 2, the
    // loop below checks versions 2, 3 and 4: the newer one is checked and the older one is not.
    const size_t newer = std::min(first, second);
    const size_t older = std::max(first, second);
    // older is the larger index, so this one test bounds both.
    if (older >= versions.size() || older >= clocks.size())
        return none(QStringLiteral("No such version."));
    if (newer == older)
        return none(QStringLiteral("The drift needs two readings of the clock."));
    if (!clocks[newer].offset || !clocks[older].offset)
        return none(QStringLiteral("The drift needs two versions that measured the logger's "
                                   "clock."));
    // A setting's own offset was measured after it: it belongs to the newer
    // readings.
    for (size_t i = newer; i < older; ++i) {
        if (!VersionSetTheClock(versions[i], clocks[i]))
            continue;
        const QString when = versions[i].when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // With no trailer only the task suggests a setting, hence "may have".
        if (clocks[i].clockSet.isEmpty())
            return none(QStringLiteral("The %1 of %2 may have set the logger's clock between "
                                       "these versions; no drift is worked out across it.")
                            .arg(versions[i].task, when));
        return none(QStringLiteral("The logger's clock was set (%1 of %2) between these "
                                   "versions; no drift is worked out across it.")
                        .arg(versions[i].task, when));
    }
    // The older reading goes first; nothing comes back when the readings lie too close together.
    const auto drift = ClockDriftBetween(*clocks[older].offset, *clocks[newer].offset);
    if (!drift)
        return none(QStringLiteral("The two readings lie less than an hour apart; the drift "
                                   "needs readings further apart."));
    return drift;
}

std::optional<LatestDrift> LatestVersionDrift(const std::vector<HistoryVersion>& versions,
                                              const std::vector<VersionClock>& clocks) {
    const size_t count = std::min(versions.size(), clocks.size());
    std::optional<size_t> newest;
    std::optional<size_t> oldest;
    // Walks from newest to oldest; oldest ends at the last reading before the break. For offsets
    // at 1, 2 and 3 with a setting at 2, it gives newest 1 and oldest 2, because a setting's own
    // offset was measured after it. A setting met before any reading does not stop the walk.
    for (size_t i = 0; i < count; ++i) {
        if (clocks[i].offset) {
            if (!newest)
                newest = i;
            oldest = i;
        }
        // Readings older than a setting of the clock measured another one.
        if (newest && VersionSetTheClock(versions[i], clocks[i]))
            break;
    }
    // Fewer than two readings give no drift.
    if (!newest || *oldest == *newest)
        return std::nullopt;
    const auto drift = ClockDriftBetween(*clocks[*oldest].offset, *clocks[*newest].offset);
    if (!drift)
        return std::nullopt;
    return LatestDrift{*drift, *oldest, *newest};
}

RevisionPairClock ClocksOfRevisions(const CStationHistory& history, const QString& serialNumber,
                                    const QString& first, const QString& second) {
    RevisionPairClock result;
    QString error;
    const std::vector<HistoryVersion> versions =
        history.Versions(serialNumber, &error).value_or(std::vector<HistoryVersion>{});
    const std::vector<VersionClock> clocks = VersionClocks(history, versions);
    const auto side = [&](const QString& rev, RevisionClock& out) -> std::optional<size_t> {
        out.revision = rev.isEmpty() ? QStringLiteral("newest") : rev;
        // An empty revision takes the first listed version, the newest; any other revision is
        // resolved by the history.
        out.commitId = rev.isEmpty() ? (versions.empty() ? QString() : versions.front().commitId)
                                     : history.ResolveCommit(rev, &error);
        // A commit that is not among the versions returns nothing and leaves the clock empty.
        for (size_t i = 0; i < versions.size(); ++i)
            if (versions[i].commitId == out.commitId) {
                out.clock = clocks[i];
                return i;
            }
        return std::nullopt;
    };
    const auto a = side(first, result.first);
    const auto b = side(second, result.second);
    if (a && b)
        result.drift = DriftBetweenVersions(versions, clocks, *a, *b, &result.driftNote);
    else
        result.driftNote = QStringLiteral("Only the versions that changed logger %1 carry its "
                                          "clock; name them by their ids.")
                               .arg(serialNumber);
    return result;
}

QString ClockDriftText(const ClockDrift& drift) {
    const QString plusMinus =
        QStringLiteral(", \u00b1%1 s/day").arg(drift.uncertaintySecondsPerDay, 0, 'f', 2);
    // Below 0.005 rounds to 0.00. For example, -0.4 reads "loses 0.40 s/day" and 0.004 reads
    // "keeps time".
    if (std::abs(drift.secondsPerDay) < 0.005)
        return QStringLiteral("keeps time") + plusMinus;
    return QStringLiteral("%1 %2 s/day")
               .arg(drift.secondsPerDay > 0 ? QStringLiteral("gains") : QStringLiteral("loses"))
               .arg(std::abs(drift.secondsPerDay), 0, 'f', 2) +
           plusMinus;
}

} // namespace corvina
