/*
 * Reads the logger's clock through identity queries and turns the readings into an offset against
 * the PC. TimedIdentityQuery stamps the PC clock around one "?\r" exchange. ClockReadingOf pairs
 * those stamps with the date and time the configuration parser finds in the answer.
 * MeasureLoggerClock collects such readings, and for a precise measurement it keeps going until
 * the shown second changes. EstimateClockOffset then intersects the bounds of all the readings.
 */
#include "loggerclock.h"

#include "commandexchange.h"
#include "configparser.h"
#include "linkclock.h"
#include "loggerconfig.h"
#include "serialport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace corvina {

namespace {

constexpr int64_t kSecondUs = 1'000'000;
// A precise reading gives up after this long: a stopped clock never shows a
// new second.
constexpr int64_t kPreciseLimitUs = 2'500'000;
// A cap on the queries of one precise reading, alongside the time limit; whichever is reached
// first ends it.
constexpr int kPreciseMaxQueries = 60;

int NumberOf(const QString& text, bool* ok) {
    return text.trimmed().toInt(ok);
}

} // namespace

int64_t PcClockUs(CCommandExchange& exchange) {
    return exchange.Port().Clock().EpochUs();
}

std::optional<QDateTime> LoggerClockInAnswer(QByteArrayView answer) {
    // The parser's rules decide what a date and a time line are (a
    // "SystemOnTime" line is neither); the scratch configuration keeps the
    // caller's own untouched.
    auto scratch = std::make_unique<LoggerConfig>();
    ParseConfigScript(*scratch, answer);
    const SystemSettings& s = scratch->System;
    bool ok[6] = {};
    int year = NumberOf(s.DateYear, &ok[0]);
    const int month = NumberOf(s.DateMonth, &ok[1]);
    const int day = NumberOf(s.DateDay, &ok[2]);
    const int hour = NumberOf(s.TimeHour, &ok[3]);
    const int minute = NumberOf(s.TimeMinute, &ok[4]);
    const int second = NumberOf(s.TimeSecond, &ok[5]);
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
        return std::nullopt;
    // Example: a year shown as 24 becomes 2024, while a four-digit year is kept as read.
    if (year >= 0 && year < 100)
        year += 2000;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QString SerialNumberInAnswer(QByteArrayView answer) {
    auto scratch = std::make_unique<LoggerConfig>();
    ParseConfigScript(*scratch, answer);
    return scratch->System.SN.trimmed();
}

std::optional<ClockReading> ClockReadingOf(QByteArrayView answer, int64_t sentUs,
                                           int64_t receivedUs) {
    const std::optional<QDateTime> clock = LoggerClockInAnswer(answer);
    if (!clock)
        return std::nullopt;
    // The logger's date and time carry no zone and are taken as local time, so loggerSecondUs is
    // on the same epoch scale as the PC stamps.
    return ClockReading{sentUs, receivedUs, clock->toMSecsSinceEpoch() * 1000};
}

ClockOffset EstimateClockOffset(const std::vector<ClockReading>& readings) {
    ClockOffset result;
    if (readings.empty())
        return result;
    const auto bounds = [](const ClockReading& r) {
        // The second began no later than the answer arrived and ended no earlier than the command
        // left. Example: shown 10.0 s, sent 9.3 s and received 9.5 s allow an offset in [0.5, 1.7]
        // s.
        return std::pair<int64_t, int64_t>{r.loggerSecondUs - r.receivedUs,
                                           r.loggerSecondUs + kSecondUs - r.sentUs};
    };
    auto [low, high] = bounds(readings.front());
    int64_t firstSecond = readings.front().loggerSecondUs;
    bool secondChanged = false;
    for (const ClockReading& r : readings) {
        const auto [lo, hi] = bounds(r);
        low = std::max(low, lo);
        high = std::min(high, hi);
        secondChanged = secondChanged || r.loggerSecondUs != firstSecond;
    }
    // An empty intersection means the readings cannot all hold, so only the last reading is kept.
    // A single reading cannot show a change of second.
    if (low > high) {
        std::tie(low, high) = bounds(readings.back());
        secondChanged = false;
    }
    const ClockReading& last = readings.back();
    result.valid = true;
    // The centre and half-width of the range. With [0.5, 1.7] s this gives an offset of 1.1 s and
    // an uncertainty of 0.6 s.
    result.offsetS = double(low + high) / 2e6;
    result.uncertaintyS = double(high - low) / 2e6;
    result.measuredAtMs = (last.sentUs + last.receivedUs) / 2000;
    // Only a set of readings in which the shown second changed marks the result as precise.
    result.precise = secondChanged;
    return result;
}

std::optional<ClockReading> TimedIdentityQuery(CCommandExchange& exchange, int* result) {
    const int64_t sent = PcClockUs(exchange);
    *result = exchange.SendAndWait("?\r", "OK", 60);
    const int64_t received = PcClockUs(exchange);
    if (*result != kResultOk)
        return std::nullopt;
    return ClockReadingOf(exchange.ReceiveBuffer().Text(), sent, received);
}

ClockMeasurement MeasureLoggerClock(CCommandExchange& exchange, bool precise) {
    ClockMeasurement m;
    const auto take = [&]() -> bool {
        const std::optional<ClockReading> reading = TimedIdentityQuery(exchange, &m.result);
        // A completed exchange whose answer holds no clock is reported as kResultNotExpected.
        if (m.result == kResultOk && !reading)
            m.result = kResultNotExpected;
        if (!reading)
            return false;
        if (m.serialNumber.isEmpty())
            m.serialNumber = SerialNumberInAnswer(exchange.ReceiveBuffer().Text());
        m.readings.push_back(*reading);
        m.loggerClock = QDateTime::fromMSecsSinceEpoch(reading->loggerSecondUs / 1000);
        return true;
    };
    if (!take())
        return m;
    const ClockReading first = m.readings.front();
    // The loop ends at the query cap, at the time limit counted from the first command, on a
    // failed query, or at the first reading whose second differs from the first reading's.
    while (precise && int(m.readings.size()) < kPreciseMaxQueries &&
           PcClockUs(exchange) - first.sentUs < kPreciseLimitUs) {
        if (!take())
            return m;
        if (m.readings.back().loggerSecondUs != first.loggerSecondUs)
            break;
    }
    // A failed query returns before this line, so its measurement keeps the readings taken so far
    // but gets no estimated offset.
    m.offset = EstimateClockOffset(m.readings);
    return m;
}

} // namespace corvina
