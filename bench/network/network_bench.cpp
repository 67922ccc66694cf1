// A whole send through a serial device server (ser2net on loopback, RFC
// 2217) beside the same send over the pseudo-terminal, each against the
// protocol's floor (the fixed sleeps plus the shortest time each read can
// take). The network send should stay within 1.05 x its floor.
//
// The delayed send has the logger answer every command 600 ms late, as a
// slow link would: it must go through with every command acknowledged on
// the first try (as many commands on the wire as in the prompt send), in
// about floor + 176 x 0.6 s.
#include "loggersim.h"
#include "loggertasks.h"
#include "portmap.h"
#include "ser2netserver.h"
#include "simanswers.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace corvina;

namespace {

constexpr int kPort = 7;
constexpr int kNetworkPort = 120;

class QuietHost : public CTaskHost {
public:
    void SetProgress(int) override {}
    void ShowError(const QString& caption, const QString& text) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        failed = true;
    }
    bool failed = false;
};

double FloorSeconds(const ExchangeStatistics& s, const TaskPacing& pacing) {
    const double interval = pacing.Timeouts.ReadIntervalTimeout / 1000.0;
    const double total = pacing.Timeouts.ReadTotalTimeoutConstant / 1000.0;
    return double(s.sleptMicroseconds) / 1e6 + s.partReads * interval + s.emptyReads * total;
}

// The commands and the floor of the prompt send over the network, for the
// delayed one (whose own floor counts the reads that waited for late answers).
qsizetype promptSendCommands = 0;
double promptSendFloor = 0;

void RunSend(benchmark::State& state, bool network, int answerDelayMs) {
    QTemporaryDir ports;
    qputenv("CORVINASETUP_PORTS", ports.path().toLocal8Bit());
    LoggerSim sim;
    QString error;
    if (!sim.Start(kPort, &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    test::Ser2netServer server;
    LoggerConfig cfg = SimFactoryConfig();
    cfg.Link.PortName = QStringLiteral("COM%1").arg(kPort);
    cfg.Link.PortSpeed = QStringLiteral("115200");
    cfg.Link.SetSystemTime = 1;
    if (network) {
        if (!server.Start(sim.SlavePath(), &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        QFile entry(PortLinkPath(kNetworkPort));
        if (!entry.open(QIODevice::WriteOnly) || entry.write(server.Rfc2217Url().toUtf8()) < 0) {
            state.SkipWithError("the ports entry cannot be written");
            return;
        }
        entry.close();
        cfg.Link.PortName = QStringLiteral("COM%1").arg(kNetworkPort);
    }
    SimFaults faults;
    faults.delayMs = answerDelayMs;
    sim.SetFaults(faults);

    double ratio = 0;
    double floor = 0;
    double seconds = 0;
    qsizetype commands = 0;
    for (auto _ : state) {
        sim.ClearReceivedCommands();
        QuietHost host;
        CCommandExchange exchange(theSerialPort);
        const auto start = std::chrono::steady_clock::now();
        const TaskOutcome outcome = RunLoggerTask(LoggerTaskKind::Send, cfg, host, exchange);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (outcome.result != kResultOk || host.failed || !outcome.noResponseList.isEmpty()) {
            state.SkipWithError("the send did not go through");
            break;
        }
        commands = sim.ReceivedCommands().size();
        floor = FloorSeconds(exchange.Statistics(), exchange.Pacing());
        ratio = seconds / floor;
        state.SetIterationTime(seconds);
    }
    sim.Stop();
    state.counters["floor_s"] = floor;
    state.counters["ratio_to_floor"] = ratio;
    state.counters["commands"] = double(commands);
    const char* path = network ? "rfc2217:// through ser2net" : "pseudo-terminal";
    if (answerDelayMs == 0) {
        promptSendCommands = commands;
        promptSendFloor = floor;
        std::printf("send over the %s: %.3f x the protocol's floor of %.2f s (%lld commands)\n",
                    path, ratio, floor, static_cast<long long>(commands));
    } else {
        const double expected = promptSendFloor + 176 * answerDelayMs / 1000.0;
        std::printf("send over the %s, answers %d ms late: %.1f s against floor + 176 x %.1f s "
                    "= %.1f s (%.3f x); %lld commands, %lld in the prompt send%s\n",
                    path, answerDelayMs, seconds, answerDelayMs / 1000.0, expected,
                    seconds / expected, static_cast<long long>(commands),
                    static_cast<long long>(promptSendCommands),
                    commands == promptSendCommands ? " (no retry)" : " (RETRIES)");
        if (promptSendCommands != 0 && commands != promptSendCommands)
            state.SkipWithError("some commands were tried more than once");
    }
}

void BM_SendOverPseudoTerminal(benchmark::State& state) {
    RunSend(state, false, 0);
}
void BM_SendOverRfc2217(benchmark::State& state) {
    RunSend(state, true, 0);
}
void BM_SendOverRfc2217Answers600msLate(benchmark::State& state) {
    RunSend(state, true, 600);
}

BENCHMARK(BM_SendOverPseudoTerminal)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SendOverRfc2217)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SendOverRfc2217Answers600msLate)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
