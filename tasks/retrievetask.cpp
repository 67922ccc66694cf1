// Reading the configuration out of the logger.
#include "configparser.h"
#include "loggerclock.h"
#include "taskcommon.h"

namespace corvina {

namespace {

struct Query {
    const char* command;
    const char* expected;
    int readLimit;
    bool sleepBeforeParsing;
    int progressAfter;
};

// The driver list and the channel answers are long; the limits give the
// logger the time it needs to write them out.
const Query kQueries[] = {
    {"?\r", "OK", 60, false, 20},
    {"SerialDriver?\r", "\r\nOK", 550, false, 40},
    {"Config1?\r", "\r\nOK", 350, false, 47},
    {"Config2?\r", "\r\nOK", 350, false, 54},
    {"Config3?\r", "\r\nOK", 350, false, 59},
    {"Config4?\r", "\r\nOK", 350, false, 66},
    {"Config5?\r", "\r\nOK", 350, false, 70},
    {"EarlyWarning?\r", "\r\nOK", 350, false, 75},
    {"Modem?\r", "\r\nOK", 70, true, 80},
    {"System?\r", "\r\nOK", 70, true, 90},
};
constexpr size_t kIdentityQuery = 0;
constexpr size_t kDriverQuery = 1;

constexpr detail::HandshakeNumbers kHandshake{100, 150, 20, 150, 10};

} // namespace

TaskOutcome RetrieveThread(const LoggerConfig& start, CTaskHost& host, CCommandExchange& exchange) {
    TaskOutcome outcome;
    outcome.task = LoggerTaskKind::Retrieve;
    outcome.config = start;
    LoggerConfig& cfg = outcome.config;
    WriteRetrieveStartValues(cfg);
    cfg.System.LoggerClock = {};
    auto reported = std::make_shared<CReportedFields>();
    outcome.result = detail::RunTaskBody(outcome.task, exchange, host, [&] {
        host.SetProgress(3);
        int result = detail::OpenServiceSession(exchange, host, cfg.Link, kHandshake, 5, 10);
        CReceiveBuffer& answer = exchange.ReceiveBuffer();

        // Every answer is parsed, even after a failure: then it holds what
        // came before the logger fell silent, or nothing.
        for (size_t q = 0; q < std::size(kQueries); ++q) {
            const Query& query = kQueries[q];
            if (result == kResultOk) {
                // The identity answer carries the logger's clock: the PC's
                // time around it gives the clock's offset.
                const int64_t sent = PcClockUs(exchange);
                result = exchange.SendAndWait(query.command, query.expected, query.readLimit);
                const int64_t received = PcClockUs(exchange);
                if (q == kIdentityQuery && result == kResultOk) {
                    if (const auto reading = ClockReadingOf(answer.Text(), sent, received))
                        cfg.System.LoggerClock = EstimateClockOffset({*reading});
                }
            }
            if (query.sleepBeforeParsing)
                exchange.Sleep(100);
            if (q == kDriverQuery)
                FillSerialDriverTable(cfg, answer.Text());
            reported->Parse(cfg, answer.Text());
            host.SetProgress(query.progressAfter);
            answer.Clear(3000);
            if (q + 1 < std::size(kQueries))
                exchange.Sleep(100);
        }

        host.SetProgress(95);
        detail::EndServiceSession(exchange, host, result);
        return result;
    });
    outcome.reported = std::move(reported);
    return outcome;
}

} // namespace corvina
