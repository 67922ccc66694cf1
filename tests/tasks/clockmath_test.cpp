// The offset arithmetic and the texts of the logger's clock, without a
// logger.
#include "loggerclock.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace corvina;

namespace {

// Microseconds per second. All ClockReading times are in microseconds.
constexpr int64_t kS = 1'000'000;
// Some whole second of the PC clock, in microseconds.
constexpr int64_t kT0 = 1'700'000'000 * kS;

// Times are in seconds from kT0. The sent and received PC times are rounded to the nearest
// microsecond, and the logger's second is whole. For example, Reading(0.0, 0.1, -94) gives {kT0,
// kT0 + 100000, kT0 - 94000000}.
ClockReading Reading(double sentS, double receivedS, int64_t loggerSecond) {
    return {kT0 + std::llround(sentS * kS), kT0 + std::llround(receivedS * kS),
            kT0 + loggerSecond * kS};
}

// The expected result for one set of readings. The offset and uncertainty are checked to 1e-6 s.
struct EstimateCase {
    const char* name;
    std::vector<ClockReading> readings;
    double offsetS;
    double uncertaintyS;
    bool precise;
};

class EstimateTest : public testing::TestWithParam<EstimateCase> {};

TEST_P(EstimateTest, CentresTheOffsetInWhatEveryReadingAllows) {
    const EstimateCase& c = GetParam();
    const ClockOffset offset = EstimateClockOffset(c.readings);
    ASSERT_TRUE(offset.valid);
    EXPECT_NEAR(offset.offsetS, c.offsetS, 1e-6);
    EXPECT_NEAR(offset.uncertaintyS, c.uncertaintyS, 1e-6);
    EXPECT_EQ(offset.precise, c.precise);
}

// Each reading allows offsets from loggerSecond - received to loggerSecond + 1 - sent, and the
// estimate is the centre and half-width of that range. In the second case the three ranges are
// [-94.1, -93.0], [-94.7, -93.6] and [-93.75, -92.65]. They overlap in [-93.75, -93.6], which
// gives -93.675 ± 0.075. In the third case the two ranges [-94.1, -93.0] and [3.9, 5.0] do not
// overlap, and the last one gives 4.45 ± 0.55.
INSTANTIATE_TEST_SUITE_P(
    Readings, EstimateTest,
    testing::Values(
        // Logger shows second -94 between PC 0.0 and 0.1: its true time at
        // the midpoint lies in [-94, -93) + [-0.05, 0.05].
        EstimateCase{"OneReadingAgainstItsMidpoint", {Reading(0.0, 0.1, -94)}, -93.55, 0.55, false},
        // The second changes between two back-to-back readings: the change
        // (logger at -93.0) happened between PC 0.6 and 0.75.
        EstimateCase{"SecondChangePinsItToTheRoundTrips",
                     {Reading(0.0, 0.1, -94), Reading(0.6, 0.7, -94), Reading(0.65, 0.75, -93)},
                     -93.675,
                     0.075,
                     true},
        // A reading that contradicts the others (the clock was set between
        // them) leaves the last one alone.
        EstimateCase{"ContradictionKeepsTheLastReading",
                     {Reading(0.0, 0.1, -94), Reading(1.0, 1.1, 5)},
                     4.45,
                     0.55,
                     false}),
    [](const testing::TestParamInfo<EstimateCase>& info) { return std::string(info.param.name); });

// With no readings there is no offset. The result is not valid rather than zero.
TEST(ClockEstimate, NoReadingsNoOffset) {
    EXPECT_FALSE(EstimateClockOffset({}).valid);
}

TEST(ClockText, ReadsAsTheProgramShowsIt) {
    const struct {
        double offset;
        double uncertainty;
        const char* text;
    } cases[] = {
        {-2.4, 0.2, "2.4 s behind this PC, \u00b10.2 s"},
        {0.31, 0.55, "0.3 s ahead of this PC, \u00b10.6 s"}, // uncertainty rounded up
        {-0.04, 0.01, "in step with this PC, \u00b10.1 s"},  // never shown as \u00b10.0
        {-93.4, 0.06, "93.4 s behind this PC, \u00b10.1 s"},
        {3930.0, 0.5, "3930.0 s (1 h 5 min) ahead of this PC, \u00b10.5 s"},
        {-150.0, 0.5, "150.0 s (2 min 30 s) behind this PC, \u00b10.5 s"},
    };
    for (const auto& c : cases) {
        ClockOffset offset;
        offset.valid = true;
        offset.offsetS = c.offset;
        offset.uncertaintyS = c.uncertainty;
        EXPECT_EQ(ClockOffsetText(offset).toStdString(), std::string(c.text)) << c.offset;
    }
    // A default ClockOffset is not valid, and its text is empty.
    EXPECT_TRUE(ClockOffsetText(ClockOffset{}).isEmpty());
}

TEST(ClockRecord, ReadsBackWhatItWrote) {
    ClockOffset offset;
    offset.valid = true;
    offset.offsetS = -93.4123;
    offset.uncertaintyS = 0.061;
    offset.measuredAtMs =
        QDateTime(QDate(2026, 12, 13), QTime(1, 12, 13, 120), Qt::UTC).toMSecsSinceEpoch();
    const QString record = ClockOffsetRecord(offset);
    // The record keeps three decimals, so -93.4123 becomes -93.412. The time is UTC with
    // milliseconds and a trailing Z.
    EXPECT_EQ(record.toStdString(), "-93.412 s \u00b10.061 s at 2026-12-13T01:12:13.120Z");
    const std::optional<ClockOffset> back = ParseClockOffsetRecord(record);
    ASSERT_TRUE(back);
    // The value read back is the rounded one written in the record, not the original -93.4123.
    EXPECT_NEAR(back->offsetS, -93.412, 1e-9);
    EXPECT_NEAR(back->uncertaintyS, 0.061, 1e-9);
    EXPECT_EQ(back->measuredAtMs, offset.measuredAtMs);
    // Each of these strings differs from the written form, and each must be rejected rather than
    // read partly.
    for (const char* bad : {"", "93.4 s \u00b10.1 s at 2026-12-13T01:12:13Z", "-1 s at now",
                            "+1.0 s \u00b10.1 s at yesterday"})
        EXPECT_FALSE(ParseClockOffsetRecord(QString::fromUtf8(bad))) << bad;
}

TEST(ClockDrift, SecondsPerDayOnlyFromReadingsAnHourApart) {
    ClockOffset a;
    a.valid = true;
    a.offsetS = -93.4;
    a.uncertaintyS = 0.1;
    a.measuredAtMs = 0;
    ClockOffset b = a;
    b.offsetS = -91.672; // 20 ppm gained over a day
    b.measuredAtMs = 86'400'000;
    const std::optional<ClockDrift> drift = ClockDriftBetween(a, b);
    ASSERT_TRUE(drift);
    // The offset changed by -91.672 - (-93.4) = 1.728 s over 86,400,000 ms, which is one day, so
    // the drift is 1.728 s/day. That is 20 ppm of 86,400 s. The two uncertainties of 0.1 s add up
    // to 0.2 s over the same day.
    EXPECT_NEAR(drift->secondsPerDay, 1.728, 1e-9);
    EXPECT_NEAR(drift->uncertaintySecondsPerDay, 0.2, 1e-9);
    b.measuredAtMs = 3'000'000; // 50 minutes
    // 3,000,000 ms is 50 minutes, less than the hour needed, so no drift is given.
    EXPECT_FALSE(ClockDriftBetween(a, b));
    b.measuredAtMs = 86'400'000;
    b.valid = false;
    // An invalid reading gives no drift, even with a full day between the two.
    EXPECT_FALSE(ClockDriftBetween(a, b));
}

// A date may have a four-digit or two-digit year. A date that does not exist (31.02), hour 25, or
// a time without seconds all give no clock.
TEST(ClockInAnswer, ReadsTheDateAndTimeLinesOnly) {
    const struct {
        const char* answer;
        QDateTime clock; // invalid: none
    } cases[] = {
        {"?\r\r\nSN 12340612\r\nVersion 2.41\r\nDate 05.03.2024\r\nTime 09:05:07\r\nOK\r\n",
         QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7))},
        {"Date 5.3.24\r\nTime 23:59:59\r\n", QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59))},
        // "SystemOnTime" is no time of day.
        {"Date 05.03.2024\r\nSystemOnTime 08:00:00\r\n", {}},
        {"SN 1\r\nOK\r\n", {}},
        {"Date 31.02.2024\r\nTime 09:05:07\r\n", {}},
        {"Date 05.03.2024\r\nTime 25:05:07\r\n", {}},
        {"Date 05.03.2024\r\nTime 09:05\r\n", {}},
    };
    for (const auto& c : cases) {
        const std::optional<QDateTime> clock = LoggerClockInAnswer(c.answer);
        EXPECT_EQ(clock.has_value(), c.clock.isValid()) << c.answer;
        if (clock && c.clock.isValid())
            EXPECT_EQ(*clock, c.clock) << c.answer;
    }
}

} // namespace
