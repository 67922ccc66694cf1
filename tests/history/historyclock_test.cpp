// The logger's clock in the station history: the Logger-Clock trailer a
// read records, read back by git and by the lists, and the drift worked out
// between versions.
#include "historytestsupport.h"

#include "clocksetrecord.h"
#include "historyclock.h"
#include "historyrecord.h"

using namespace corvina;
using namespace corvina::test;

namespace {

ClockOffset Offset(double offsetS, const QDateTime& at, double uncertaintyS = 0.05) {
    return {true, offsetS, uncertaintyS, at.toMSecsSinceEpoch(), true};
}

class HistoryClockTest : public testing::Test {
protected:
    void SetUp() override {
        GitHome().SetIdentity({}, {});
        ASSERT_TRUE(m_Dir.isValid());
    }
    QString Root() const { return m_Dir.filePath("history"); }

    // Records one version: a read with clock as its Logger-Clock trailer
    // (none when empty), or with task "send" a send.
    void Put(const QByteArray& name, const QDateTime& when, const QString& clock,
             const QString& task = QStringLiteral("retrieve")) {
        HistoryRecord r = Version("12340612", Script(name), when);
        r.trailers = {{"Task", task}};
        if (!clock.isEmpty())
            r.trailers.emplace_back("Logger-Clock", clock);
        ASSERT_EQ(m_History.Record(r, kTess).status, RecordStatus::Committed);
    }
    std::vector<HistoryVersion> Versions() const {
        QString error;
        const auto versions = m_History.Versions("12340612", &error);
        EXPECT_TRUE(versions) << qPrintable(error);
        return versions.value_or(std::vector<HistoryVersion>{});
    }

    QTemporaryDir m_Dir;
    CStationHistory m_History{m_Dir.filePath("history")};
};

TEST_F(HistoryClockTest, AReadRecordsTheMeasuredOffsetAndGitReadsTheTrailer) {
    LoggerConfig cfg;
    cfg.System.SN = "12340612";
    cfg.System.DateYear = "2024";
    cfg.System.DateMonth = "03";
    cfg.System.DateDay = "05";
    cfg.System.TimeHour = "09";
    cfg.System.TimeMinute = "05";
    cfg.System.TimeSecond = "07";
    // Without a measured offset the trailer keeps the clock as read.
    EXPECT_EQ(LoggerClockTrailer(cfg.System), "2024-03-05 09:05:07");
    cfg.System.LoggerClock =
        Offset(-93.4123, QDateTime(QDate(2026, 12, 13), QTime(1, 12, 13, 120), Qt::UTC), 0.0612);
    const QString expected = QString::fromUtf8("-93.412 s \xc2\xb1"
                                               "0.061 s at 2026-12-13T01:12:13.120Z");
    EXPECT_EQ(LoggerClockTrailer(cfg.System), expected);

    CStationHistory history(Root());
    const auto record = HistoryRecordForJob(FactsOfJob(HistoryJob::Retrieve, "COM7", 0, cfg));
    ASSERT_TRUE(record);
    ASSERT_EQ(history.Record(*record, kTess).status, RecordStatus::Committed);
    EXPECT_EQ(Git(Root(), {"log", "-1", "--format=%(trailers:key=Logger-Clock,valueonly)"}),
              expected.toUtf8() + "\n\n");

    QString error;
    const auto versions = history.Versions("12340612", &error);
    ASSERT_TRUE(versions && versions->size() == 1) << qPrintable(error);
    const std::vector<VersionClock> clocks = VersionClocks(history, *versions);
    ASSERT_EQ(clocks.size(), 1u);
    EXPECT_EQ(clocks[0].trailer, expected);
    ASSERT_TRUE(clocks[0].offset);
    EXPECT_DOUBLE_EQ(clocks[0].offset->offsetS, -93.412);
    EXPECT_DOUBLE_EQ(clocks[0].offset->uncertaintyS, 0.061);
    EXPECT_EQ(clocks[0].offset->measuredAtMs, cfg.System.LoggerClock.measuredAtMs);
}

TEST_F(HistoryClockTest, OldTrailersAndVersionsWithoutOneAreListedWithoutAnOffset) {
    Put("Hut 1", Day(1), "2024-05-01 08:58:31");
    Put("Hut 2", Day(2), {});
    const std::vector<HistoryVersion> versions = Versions();
    const std::vector<VersionClock> clocks = VersionClocks(m_History, versions);
    ASSERT_EQ(clocks.size(), 2u);
    EXPECT_EQ(clocks[0].trailer, "");
    EXPECT_FALSE(clocks[0].offset);
    EXPECT_EQ(clocks[1].trailer, "2024-05-01 08:58:31");
    EXPECT_FALSE(clocks[1].offset);
    EXPECT_FALSE(LatestVersionDrift(versions, clocks));
}

// 20 ppm is 1.728 s a day.
TEST_F(HistoryClockTest, DriftIsWorkedOutOnlyBetweenReadingsOfOneSettingOfTheClock) {
    const auto rec = [](double s, const QDateTime& when) {
        return ClockOffsetRecord(Offset(s, when));
    };
    // Newest first once listed: 0 read day 20, 1 read day 10, 2 send day 5
    // at 10:00, 3 read day 5 (before the send), 4 read day 1 at 09:30, 5
    // read day 1.
    Put("Hut 1", Day(1), rec(-93.4, Day(1)));
    Put("Hut 1b", Day(1).addSecs(1800), rec(-93.4 + 0.036, Day(1).addSecs(1800)));
    Put("Hut 2", Day(5), rec(-93.4 + 4 * 1.728, Day(5)));
    Put("Hut 3", Day(5, 10), {}, "send");
    Put("Hut 4", Day(10), rec(0.2 + 5 * 1.728, Day(10)));
    Put("Hut 5", Day(20), rec(0.2 + 15 * 1.728, Day(20)));
    const std::vector<HistoryVersion> versions = Versions();
    ASSERT_EQ(versions.size(), 6u);
    const std::vector<VersionClock> clocks = VersionClocks(m_History, versions);

    struct Case {
        size_t first, second;
        bool drift;
        const char* why; // part of the reason when there is none
    } const cases[] = {
        {0, 1, true, ""},                    // ten days after the same setting
        {1, 0, true, ""},                    // either order
        {3, 4, true, ""},                    // before the send
        {0, 4, false, "send of 2024-05-05"}, // across the send
        {1, 3, false, "send of"},
        {2, 1, false, "measured"}, // the send itself has no reading
        {4, 5, false, "less than an hour"},
        {0, 0, false, "two readings"},
        {0, 9, false, "No such version"},
    };
    for (const Case& c : cases) {
        QString why;
        const auto drift = DriftBetweenVersions(versions, clocks, c.first, c.second, &why);
        SCOPED_TRACE(testing::Message() << c.first << "-" << c.second);
        ASSERT_EQ(bool(drift), c.drift) << qPrintable(why);
        if (drift) {
            EXPECT_NEAR(drift->secondsPerDay, 1.728, 0.01);
            EXPECT_GT(drift->uncertaintySecondsPerDay, 0.0);
        } else {
            EXPECT_TRUE(why.contains(QLatin1String(c.why))) << qPrintable(why);
        }
    }

    // The latest drift spans the readings since the send.
    const auto latest = LatestVersionDrift(versions, clocks);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->to, 0u);
    EXPECT_EQ(latest->from, 1u);
    EXPECT_NEAR(latest->drift.secondsPerDay, 1.728, 0.01);
    EXPECT_EQ(ClockDriftText(latest->drift), QString::fromUtf8("gains 1.73 s/day, \xc2\xb1"
                                                               "0.01 s/day"));
}

// Two readings ten days apart of a logger that gains 20 ppm, with one job
// recorded between them: only a recorded setting of the clock, or a send
// or restore of an older program that may have been one, breaks the drift.
TEST_F(HistoryClockTest, DriftBreaksExactlyAtRecordedSettingsOfTheClock) {
    enum class Between { Nothing, SendNotSettingIt, SendSettingIt, OldSend, OldRestore, Setting };
    const struct Case {
        const char* name;
        Between between;
        bool drift;      // between the two readings
        const char* why; // part of the reason when there is none
    } cases[] = {
        {"nothing", Between::Nothing, true, ""},
        {"a send without the date and time lines", Between::SendNotSettingIt, true, ""},
        {"a send that set the clock", Between::SendSettingIt, false, "clock was set (send of"},
        {"a send of an older program", Between::OldSend, false, "may have set"},
        {"a restore of an older program", Between::OldRestore, false, "may have set"},
        {"clock --set, the file unchanged", Between::Setting, false, "clock was set (set clock"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = m_Dir.filePath(QStringLiteral("case%1").arg(n++));
        CStationHistory history(root);
        const auto put = [&](const QByteArray& name, const QDateTime& when,
                             std::vector<std::pair<QString, QString>> trailers) {
            HistoryRecord r = Version("12340612", Script(name), when);
            r.trailers = std::move(trailers);
            ASSERT_EQ(history.Record(r, kTess).status, RecordStatus::Committed);
        };
        const auto reading = [](double s, const QDateTime& when) {
            return std::pair<QString, QString>{"Logger-Clock", ClockOffsetRecord(Offset(s, when))};
        };
        put("Hut 1", Day(1), {{"Task", "retrieve"}, reading(-93.4, Day(1))});
        switch (c.between) {
        case Between::Nothing:
            break;
        case Between::SendNotSettingIt:
            put("Hut 2", Day(5), {{"Task", "send"}, {"Clock-Set", "no"}});
            break;
        case Between::SendSettingIt:
            put("Hut 2", Day(5), {{"Task", "send"}, {"Clock-Set", "yes"}});
            break;
        case Between::OldSend:
            put("Hut 2", Day(5), {{"Task", "send"}});
            break;
        case Between::OldRestore:
            put("Hut 2", Day(5), {{"Task", "restore"}});
            break;
        case Between::Setting: {
            const JobRecordOutcome set = RecordClockSettingInHistory(
                root, {"12340612", "COM7", Offset(0.1, Day(5)), Day(5)});
            ASSERT_EQ(set.status, RecordStatus::Committed) << qPrintable(set.warning);
            break;
        }
        }
        // Day 10 at 20 ppm since day 1, or since the setting on day 5.
        const double day10 = c.drift ? -93.4 + 9 * 1.728 : 0.1 + 5 * 1.728;
        put("Hut 3", Day(10), {{"Task", "retrieve"}, reading(day10, Day(10))});
        QString error;
        const auto versions = history.Versions("12340612", &error);
        ASSERT_TRUE(versions) << qPrintable(error);
        const size_t oldest = versions->size() - 1;
        const std::vector<VersionClock> clocks = VersionClocks(history, *versions);
        QString why;
        const auto drift = DriftBetweenVersions(*versions, clocks, 0, oldest, &why);
        ASSERT_EQ(bool(drift), c.drift) << qPrintable(why);
        const auto latest = LatestVersionDrift(*versions, clocks);
        if (drift) {
            EXPECT_NEAR(drift->secondsPerDay, 1.728, 0.01);
            ASSERT_TRUE(latest);
            EXPECT_EQ(latest->from, oldest);
        } else {
            EXPECT_TRUE(why.contains(QLatin1String(c.why))) << qPrintable(why);
        }
        if (c.between == Between::Setting) {
            // The offset measured after the setting starts the new span.
            ASSERT_TRUE(latest);
            EXPECT_EQ(latest->from, 1u);
            EXPECT_NEAR(latest->drift.secondsPerDay, 1.728, 0.01);
        } else if (!c.drift) {
            EXPECT_FALSE(latest); // one reading since the setting
        }
    }
}

TEST_F(HistoryClockTest, ASettingOfTheClockIsACommitThatLeavesTheFileAsItWas) {
    Put("Hut 1", Day(1), {});
    const QByteArray before = Git(Root(), {"rev-parse", "HEAD"}).trimmed();
    const ClockOffset after = Offset(0.012, Day(2));
    const JobRecordOutcome set =
        RecordClockSettingInHistory(Root(), {"12340612", "COM7", after, Day(2)});
    ASSERT_EQ(set.status, RecordStatus::Committed) << qPrintable(set.warning);
    EXPECT_TRUE(set.warning.isEmpty()) << qPrintable(set.warning);

    // git sees one commit more, which changes no file and names the logger.
    EXPECT_EQ(Git(Root(), {"rev-parse", "HEAD~1"}).trimmed(), before);
    EXPECT_EQ(Git(Root(), {"diff", "--name-only", "HEAD~1", "HEAD"}), "");
    EXPECT_EQ(Git(Root(), {"status", "--porcelain"}), "");
    const QByteArray record = ClockOffsetRecord(after).toUtf8();
    EXPECT_EQ(Git(Root(), {"log", "-1",
                           "--format=%(trailers:key=Clock-Set,valueonly)%(trailers:"
                           "key=Logger,valueonly)%(trailers:key=Task,valueonly)"}),
              record + "\n12340612\nset clock\n\n");

    // Listed as a version of the logger whose file is the one before.
    const std::vector<HistoryVersion> versions = Versions();
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].commitId, set.commitId);
    EXPECT_EQ(versions[0].task, "set clock");
    EXPECT_TRUE(versions[0].subject.startsWith("Set clock on COM7: "))
        << qPrintable(versions[0].subject);
    QString error;
    EXPECT_EQ(m_History.FileAt("12340612", set.commitId, &error), Script("Hut 1"));
    const std::vector<VersionClock> clocks = VersionClocks(m_History, versions);
    ASSERT_TRUE(clocks[0].offset);
    EXPECT_DOUBLE_EQ(clocks[0].offset->offsetS, 0.012);
    EXPECT_TRUE(VersionSetTheClock(versions[0], clocks[0]));
    EXPECT_FALSE(VersionSetTheClock(versions[1], clocks[1]));
}

TEST_F(HistoryClockTest, ASettingIsRecordedOnlyForALoggerTheHistoryKnows) {
    const ClockSettingFacts facts{"12340612", "COM7", Offset(0.0, Day(2)), Day(2)};
    // No history yet: none is made for it.
    JobRecordOutcome outcome = RecordClockSettingInHistory(Root(), facts);
    EXPECT_EQ(outcome.status, RecordStatus::Unchanged);
    EXPECT_TRUE(outcome.warning.isEmpty());
    EXPECT_FALSE(QDir(Root()).exists());
    // Another logger's history: nothing to record the setting on.
    HistoryRecord other = Version("99990612", Script("Elsewhere"), Day(1));
    ASSERT_EQ(m_History.Record(other, kTess).status, RecordStatus::Committed);
    outcome = RecordClockSettingInHistory(Root(), facts);
    EXPECT_EQ(outcome.status, RecordStatus::Unchanged);
    EXPECT_EQ(Git(Root(), {"rev-list", "--count", "HEAD"}).trimmed(), "2");
    // A logger that did not name itself: said, not recorded.
    outcome = RecordClockSettingInHistory(Root(), {"", "COM7", {}, Day(2)});
    EXPECT_EQ(outcome.status, RecordStatus::Failed);
    EXPECT_TRUE(outcome.warning.contains("serial number")) << qPrintable(outcome.warning);
}

// A send says whether its date and time lines set the clock; one that did is
// recorded even when it sent the configuration the history already holds.
TEST_F(HistoryClockTest, ASendRecordsWhetherItSetTheClock) {
    LoggerConfig cfg;
    cfg.System.SN = "12340612";
    cfg.System.Name = "Hut 1";
    const auto send = [&](bool clockSet, const ClockOffset& after) {
        JobFacts facts = FactsOfJob(HistoryJob::Send, "COM7", 0, cfg);
        facts.clockSet = clockSet;
        facts.clockAfter = after;
        const auto record = HistoryRecordForJob(facts);
        EXPECT_TRUE(record);
        return record ? m_History.Record(*record, kTess).status : RecordStatus::Failed;
    };
    const ClockOffset measured = Offset(0.2, Day(3));
    const struct {
        const char* name;
        bool clockSet;
        ClockOffset after;
        RecordStatus status;
        QString trailer; // Clock-Set of the new commit
    } cases[] = {
        {"first send, clock left alone", false, {}, RecordStatus::Committed, "no"},
        {"same file, clock left alone", false, {}, RecordStatus::Unchanged, ""},
        {"same file, clock set, not read back", true, {}, RecordStatus::Committed, "yes"},
        {"same file, clock set and read back", true, measured, RecordStatus::Committed,
         ClockOffsetRecord(measured)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int code = 0;
        const QByteArray head = Git(Root(), {"rev-parse", "HEAD"}, &code);
        EXPECT_EQ(send(c.clockSet, c.after), c.status);
        if (c.status == RecordStatus::Unchanged) {
            EXPECT_EQ(Git(Root(), {"rev-parse", "HEAD"}, &code), head);
            continue;
        }
        EXPECT_EQ(Git(Root(), {"log", "-1", "--format=%(trailers:key=Clock-Set,valueonly)"}),
                  c.trailer.toUtf8() + "\n\n");
    }
}

TEST(ClockDriftText, SaysGainsLosesOrKeepsTime) {
    const struct {
        ClockDrift drift;
        const char* text;
    } cases[] = {
        {{1.728, 0.012},
         "gains 1.73 s/day, \xc2\xb1"
         "0.01 s/day"},
        {{-0.4, 0.1},
         "loses 0.40 s/day, \xc2\xb1"
         "0.10 s/day"},
        {{0.004, 0.05},
         "keeps time, \xc2\xb1"
         "0.05 s/day"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClockDriftText(c.drift), QString::fromUtf8(c.text));
}

} // namespace
