#include "speedfinder.h"

#include "taskcommon.h"

namespace corvina {

namespace {
// Short waits: a logger at the right bit rate answers "Service mode
// started" within a second, and a wrong bit rate must not cost half a
// minute of the same wait the tasks give a slow logger.
constexpr detail::HandshakeNumbers kHandshake{10, 100, 10, 150, 20};
} // namespace

QStringList LinkPanelSpeeds() {
    return {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("9600"),
            QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
            QStringLiteral("115200")};
}

SpeedSearch FindLoggerSpeed(const QString& portName, const QStringList& speeds, CTaskHost& host,
                            CCommandExchange& exchange) {
    SpeedSearch search;
    search.result = kResultNoResponse;
    const int port = TaskPortNumber(portName);
    try {
        for (qsizetype i = 0; i < speeds.size(); ++i) {
            const QString& speed = speeds[i];
            search.tried << speed;
            host.SetProgress(int(i * 100 / speeds.size()));
            exchange.OpenTaskPort(port, TaskBaudRate(speed));
            const int result = detail::ServiceHandshake(exchange, host, kHandshake);
            if (result == kResultOk) {
                exchange.SendAndWait("Exit\r", "", 20);
                search.found = speed;
                search.result = kResultOk;
                break;
            }
            // The worse of the answers: some bytes beat none.
            if (result == kResultNotExpected || search.result != kResultNotExpected)
                search.result = result;
            exchange.Port().Close();
        }
    } catch (const CSerialException& e) {
        search.result = ResultOfPortFailure(e);
        search.failure = PortFailureMessage(e);
    } catch (const CTaskAbandoned&) {
        search.found.clear();
        search.result = -1;
    }
    detail::ReleasePort(exchange);
    host.SetProgress(0);
    return search;
}

} // namespace corvina
