#include "clocktask.h"

#include "linkclock.h"
#include "serialport.h"
#include "taskcommon.h"

#include <cmath>

namespace corvina {

namespace {

// The handshakes of the retrieve (reading) and of the send (setting).
constexpr detail::HandshakeNumbers kReadHandshake{100, 150, 20, 150, 10};
constexpr detail::HandshakeNumbers kSetHandshake{10, 100, 10, 150, 100};

constexpr int64_t kSecondUs = 1'000'000;
// The second to set is chosen this far ahead, leaving time for the date
// line's exchange before the time line is due.
constexpr int64_t kLeadUs = 700'000;
// The logger turns its date over at its own midnight. It must not do so
// between the date line and the time line, or the date it took would move on
// by a day: when its midnight is this close, the date line waits for it.
constexpr int64_t kMidnightMarginUs = 2'000'000;

QDateTime LocalAt(int64_t us) {
    return QDateTime::fromMSecsSinceEpoch(us / 1000);
}

// Waits, when the logger's clock (this PC's plus loggerOffsetUs, known to
// within the margin) may pass midnight before the time line is due, until it
// surely has.
void AwayFromLoggersMidnight(CCommandExchange& exchange, int64_t loggerOffsetUs) {
    const int64_t logger = PcClockUs(exchange) + loggerOffsetUs;
    const QDate first = LocalAt(logger - kMidnightMarginUs).date();
    if (first == LocalAt(logger + kLeadUs + kMidnightMarginUs).date())
        return;
    const int64_t midnight = QDateTime(first.addDays(1), QTime(0, 0)).toMSecsSinceEpoch() * 1000;
    const int64_t until = midnight + kMidnightMarginUs - loggerOffsetUs;
    exchange.Port().Clock().SleepUntilEpochUs(until);
}

// The next whole second at least kLeadUs ahead.
int64_t SecondToSet(int64_t nowUs) {
    return (nowUs + kLeadUs + kSecondUs - 1) / kSecondUs * kSecondUs;
}

int MeasureSession(const ClockTaskRequest& request, CTaskHost& host, CCommandExchange& exchange,
                   bool precise, ClockMeasurement& measurement) {
    return detail::RunTaskBody(LoggerTaskKind::Retrieve, exchange, host, [&] {
        exchange.OpenTaskPort(request.portName, request.portSpeed);
        int result = detail::ServiceHandshake(exchange, host, kReadHandshake);
        host.SetProgress(20);
        exchange.Sleep(100);
        if (result == kResultOk) {
            measurement = MeasureLoggerClock(exchange, precise);
            result = measurement.result;
        }
        detail::EndServiceSession(exchange, host, result);
        return result;
    });
}

int SetSession(const ClockTaskRequest& request, CTaskHost& host, CCommandExchange& exchange,
               const ClockOffset& measured, bool& timeSent) {
    return detail::RunTaskBody(LoggerTaskKind::Send, exchange, host, [&] {
        exchange.OpenTaskPort(request.portName, request.portSpeed);
        int result = detail::ServiceHandshake(exchange, host, kSetHandshake);
        host.SetProgress(50);
        if (result != kResultOk)
            return result;
        const uint32_t baud = TaskBaudRate(request.portSpeed);
        AwayFromLoggersMidnight(exchange, std::llround(measured.offsetS * 1e6));
        int64_t target = SecondToSet(PcClockUs(exchange));
        exchange.Sleep(50);
        QByteArray dateLine = ClockDateLine(LocalAt(target));
        int64_t sent = PcClockUs(exchange);
        result = exchange.SendAndWait(dateLine, "OK", 10);
        int64_t roundTrip = PcClockUs(exchange) - sent;
        const QByteArray timeLine0 = ClockTimeLine(LocalAt(target));
        // 10 bits a byte: start, 8 data, stop.
        const int64_t transfer = baud > 0 ? int64_t(timeLine0.size()) * 10 * kSecondUs / baud : 0;
        // A slow exchange may have used up the lead: aim at a later second,
        // with a new date line if the date changed.
        while (result == kResultOk && target - roundTrip / 2 - transfer < PcClockUs(exchange)) {
            target += kSecondUs;
            const QByteArray newDate = ClockDateLine(LocalAt(target));
            if (newDate != dateLine) {
                dateLine = newDate;
                sent = PcClockUs(exchange);
                result = exchange.SendAndWait(dateLine, "OK", 10);
                roundTrip = PcClockUs(exchange) - sent;
            }
        }
        if (result == kResultOk) {
            const int64_t writeAt = target - roundTrip / 2 - transfer;
            exchange.Port().Clock().SleepUntilEpochUs(writeAt);
            result = exchange.SendAndWait(ClockTimeLine(LocalAt(target)), "OK", 10);
            timeSent = result == kResultOk;
        }
        host.SetProgress(80);
        detail::EndServiceSession(exchange, host, result);
        return result;
    });
}

} // namespace

QByteArray ClockDateLine(const QDateTime& at) {
    const QDate d = at.date();
    return QByteArray("Date ") + QByteArray::number(d.day()) + '.' + QByteArray::number(d.month()) +
           '.' + QByteArray::number(d.year()) + '\r';
}

QByteArray ClockTimeLine(const QDateTime& at) {
    const QTime t = at.time();
    return QByteArray("Time ") + QByteArray::number(t.hour()) + ':' +
           QByteArray::number(t.minute()) + ':' + QByteArray::number(t.second()) + '\r';
}

ClockTaskOutcome RunClockTask(const ClockTaskRequest& request, CTaskHost& host,
                              CCommandExchange& exchange) {
    ClockTaskOutcome outcome;
    host.SetProgress(3);
    outcome.result = MeasureSession(request, host, exchange, request.precise, outcome.before);
    if (!request.set || outcome.result != kResultOk)
        return outcome;
    outcome.result = SetSession(request, host, exchange, outcome.before.offset, outcome.timeSent);
    if (outcome.result != kResultOk)
        return outcome;
    // The read-back is always precise: a single reading could not tell a
    // clock set to the second from one half a second off.
    outcome.result = MeasureSession(request, host, exchange, true, outcome.after);
    return outcome;
}

} // namespace corvina
