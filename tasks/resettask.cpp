// Resetting the logger to its factory configuration.
#include "configparser.h"
#include "taskcommon.h"

namespace corvina {

namespace {
constexpr detail::HandshakeNumbers kHandshake{100, 150, 20, 150, 10, 20};
} // namespace

TaskOutcome DefaultThread(const LoggerConfig& start, CTaskHost& host, CCommandExchange& exchange) {
    TaskOutcome outcome;
    outcome.task = LoggerTaskKind::Default;
    outcome.config = start;
    host.SetProgress(3);
    // RunTaskBody runs the lambda and stores what it returns as the outcome's result; the lambda
    // edits outcome.config through its reference capture.
    outcome.result = detail::RunTaskBody(outcome.task, exchange, host, [&] {
        int result = detail::OpenServiceSession(exchange, host, start.Link, kHandshake, 10, 50);
        CReceiveBuffer& answer = exchange.ReceiveBuffer();
        if (result == kResultOk)
            result = exchange.SendAndWait("SetDefaultConfig\r", "OK", 100);
        // Configuration lines in the answer change the fields they name.
        ParseConfigScript(outcome.config, answer.Text());
        host.SetProgress(70);
        answer.Clear(3000);
        host.SetProgress(90);
        // The service session is ended on every path through the lambda, whether the result is a
        // success or not.
        detail::EndServiceSession(exchange, host, result);
        return result;
    });
    return outcome;
}

} // namespace corvina
