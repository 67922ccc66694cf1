// loggersim: a simulated data logger offered as a COM port, for trying the
// program without hardware and for testing it against a misbehaving logger.

#include "configparser.h"
#include "loggersim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <csignal>
#include <cstdio>

using namespace corvina;

namespace {

// Printed as is on --help. The option list here is kept by hand beside the QCommandLineOption set
// in main, so a new option needs an entry in both.
const char kHelp[] = R"(Usage: loggersim --port COM<n> [options]

Simulates a data logger on a pseudo-terminal and offers it as COM<n>: a link
named COM<n> in the ports folder ($CORVINASETUP_PORTS, or the per-user
configuration folder's CorvinaSetup/ports) points at the pseudo-terminal, so the
program finds it like any other COM port. Runs until interrupted (Ctrl+C or
SIGTERM), then removes the link.

The simulated logger answers the service-mode handshake, takes configuration
lines, answers the configuration queries from the configuration it holds,
resets to its factory configuration on "SetDefaultConfig" and changes its
nominal line speed on "Serial2". Its factory configuration is the program's
new-document configuration with serial number 12340612, "Version 2.41", the
computer's clock and a small serial driver list.

Options:
  --port COM<n>|<n>     the COM port to offer (required)
  --config FILE         load a configuration file (.txt) into the logger at start
  --sn TEXT             the logger's serial number (characters 5-6: model code)
  --live MS             write a dated value row every MS milliseconds while not in
                        service mode (columns follow the used output channels;
                        separated by commas when DataFormat is CSV, else blanks)
  --noise X             scatter every live value by up to X around its slow wave
  --clock-offset S      start the logger's clock S seconds (decimals allowed) ahead
                        of the computer's; negative: behind
  --clock-drift PPM     the logger's clock gains PPM millionths of a second per
                        second (negative: loses), also after it is set
  --log FILE            append every command received to FILE, one per line,
                        CR as \r, LF as \n and other bytes outside ASCII as \xHH
  --verbose             print every command received on standard error
  --help                show this text

Fault modes, for testing the program against a misbehaving logger:
  --silent              read commands but never answer (a dead logger)
  --stop-after N        answer the first N commands, then fall silent
  --delay MS            wait MS milliseconds before every answer
  --pieces N            send answers and live rows in pieces of N bytes ...
  --piece-pause MS      ... with MS milliseconds between pieces (default 20; a
                        pause above 10 ms splits an answer across the program's
                        reads)
  --unstored TEXT       acknowledge configuration lines that start with TEXT
                        ("MeasInterval ", "a 12,") with OK but do not store
                        them (may be given more than once)
  --garbage N           after every N answer bytes insert one byte the program
                        must drop (control characters other than CR and LF,
                        DEL, bytes above 127)
  --oversize N          put N bytes of filler lines before the text of every
                        answer (more than 10000 overflows the program's buffer)
  --check-speed         ignore what arrives while the program's line speed
                        differs from the logger's, as a real line would garble
                        it (the logger's speed starts at its Serial2 setting
                        and follows every "Serial2" command)
)";

// Makes a received command printable on one line. CR and LF become \r and \n, and a backslash is
// doubled so that a literal backslash-r in a command cannot be mistaken for an escaped CR. Any
// other byte outside 0x20..0x7e becomes \x with two lowercase hex digits. For example, the bytes
// 'O', 'K', 0x07, CR give OK\x07\r.
QByteArray Escaped(const QByteArray& bytes) {
    QByteArray out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (b < 0x20 || b > 0x7e)
            out += "\\x" + QByteArray::number(b, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

// Every setup error goes to standard error with the tool's prefix. The returned 2 is passed
// straight out of main as the exit status, which keeps these failures apart from the 0 of a normal
// stop.
int Fail(const QString& message) {
    std::fprintf(stderr, "loggersim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

// Parses and checks every option before anything is started. It then loads the configuration,
// faults and clock settings into the simulator and blocks the stop signals. Next it starts the
// pseudo-terminal and waits for one stop signal before calling Stop(). It returns 0 after --help
// or a signalled stop, and 2 on any bad option or failed setup.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption port(QStringLiteral("port"), {}, QStringLiteral("port"));
    const QCommandLineOption config(QStringLiteral("config"), {}, QStringLiteral("file"));
    const QCommandLineOption sn(QStringLiteral("sn"), {}, QStringLiteral("text"));
    const QCommandLineOption live(QStringLiteral("live"), {}, QStringLiteral("ms"));
    const QCommandLineOption noise(QStringLiteral("noise"), {}, QStringLiteral("x"));
    const QCommandLineOption clockOffset(QStringLiteral("clock-offset"), {}, QStringLiteral("s"));
    const QCommandLineOption clockDrift(QStringLiteral("clock-drift"), {}, QStringLiteral("ppm"));
    const QCommandLineOption log(QStringLiteral("log"), {}, QStringLiteral("file"));
    const QCommandLineOption verbose(QStringLiteral("verbose"));
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption silent(QStringLiteral("silent"));
    const QCommandLineOption stopAfter(QStringLiteral("stop-after"), {}, QStringLiteral("n"));
    const QCommandLineOption delay(QStringLiteral("delay"), {}, QStringLiteral("ms"));
    const QCommandLineOption pieces(QStringLiteral("pieces"), {}, QStringLiteral("n"));
    const QCommandLineOption piecePause(QStringLiteral("piece-pause"), {}, QStringLiteral("ms"));
    const QCommandLineOption garbage(QStringLiteral("garbage"), {}, QStringLiteral("n"));
    const QCommandLineOption oversize(QStringLiteral("oversize"), {}, QStringLiteral("n"));
    const QCommandLineOption checkSpeed(QStringLiteral("check-speed"));
    const QCommandLineOption unstored(QStringLiteral("unstored"), {}, QStringLiteral("text"));
    parser.addOptions({port, config, sn, live, noise, clockOffset, clockDrift, log, verbose, help,
                       silent, stopAfter, delay, pieces, piecePause, garbage, oversize, checkSpeed,
                       unstored});
    // Fails on an unknown option or on an option that is missing its value.
    if (!parser.parse(app.arguments()))
        return Fail(parser.errorText() + QStringLiteral(" (see --help)"));
    if (parser.isSet(help)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // Positional arguments are rejected, so a bare "COM7" without --port is reported rather than
    // silently ignored.
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument %1 (see --help)")
                        .arg(parser.positionalArguments().first()));

    // Shared check for the integer options. An unset option yields its fallback and counts as
    // valid. A set one must parse as an int of at least min, so "1.5", "abc" or, with min 1, "0"
    // print an error and return false.
    const auto number = [&](const QCommandLineOption& option, int fallback, int min,
                            int* out) -> bool {
        if (!parser.isSet(option)) {
            *out = fallback;
            return true;
        }
        bool ok = false;
        *out = parser.value(option).toInt(&ok);
        if (!ok || *out < min) {
            Fail(QStringLiteral("--%1 needs a whole number of at least %2, not \"%3\"")
                     .arg(option.names().first())
                     .arg(min)
                     .arg(parser.value(option)));
            return false;
        }
        return true;
    };

    // Accepts COM7, com7 or 7: any case of the COM prefix is cut off before the number is parsed.
    QString portText = parser.value(port);
    if (portText.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        portText = portText.mid(3);
    bool portOk = false;
    const int portNumber = portText.toInt(&portOk);
    // When --port is absent its value is empty and toInt fails anyway. The isSet test comes first
    // so that case still gets this same message.
    if (!parser.isSet(port) || !portOk || portNumber < 1 || portNumber > 255)
        return Fail(QStringLiteral("--port needs a port such as COM7 or 7 (1 to 255)"));

    SimFaults faults;
    faults.silent = parser.isSet(silent);
    faults.checkSpeed = parser.isSet(checkSpeed);
    // Each --unstored occurrence adds one prefix, converted to Latin-1 bytes to compare against
    // raw command lines.
    for (const QString& text : parser.values(unstored))
        faults.unstoredLines << text.toLatin1();
    int liveMs = 0;
    // The checks short-circuit, so only the first bad option is reported. --stop-after falls back
    // to -1 and accepts 0, --piece-pause falls back to 20, and the rest fall back to 0 but need at
    // least 1 when given.
    if (!number(stopAfter, -1, 0, &faults.stopAfter) || !number(delay, 0, 0, &faults.delayMs) ||
        !number(pieces, 0, 1, &faults.pieceBytes) ||
        !number(piecePause, 20, 0, &faults.piecePauseMs) ||
        !number(garbage, 0, 1, &faults.garbageEvery) ||
        !number(oversize, 0, 1, &faults.oversizeBytes) || !number(live, 0, 1, &liveMs))
        return 2;

    double noiseAmplitude = 0;
    if (parser.isSet(noise)) {
        bool ok = false;
        noiseAmplitude = parser.value(noise).toDouble(&ok);
        if (!ok || noiseAmplitude < 0)
            return Fail(QStringLiteral("--noise needs a number of at least 0, not \"%1\"")
                            .arg(parser.value(noise)));
    }

    // A clock that runs off by more than a day a day is no clock.
    const auto decimal = [&](const QCommandLineOption& option, double limit, double* out) -> bool {
        *out = 0;
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        *out = parser.value(option).toDouble(&ok);
        if (!ok || !std::isfinite(*out) || std::abs(*out) > limit) {
            Fail(QStringLiteral("--%1 needs a number from -%2 to %2, not \"%3\"")
                     .arg(option.names().first())
                     .arg(limit)
                     .arg(parser.value(option)));
            return false;
        }
        return true;
    };
    double clockOffsetS = 0;
    double clockDriftPpm = 0;
    if (!decimal(clockOffset, 1e9, &clockOffsetS) || !decimal(clockDrift, 1e6, &clockDriftPpm))
        return 2;

    // The simulator starts with its own factory configuration, and Config() returns a copy that
    // the options below then change.
    LoggerSim sim;
    LoggerConfig cfg = sim.Config();
    if (parser.isSet(config)) {
        QFile file(parser.value(config));
        if (!file.open(QIODevice::ReadOnly))
            return Fail(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
        // The file is parsed into the configuration the simulator already holds, not into a fresh
        // one.
        ParseConfigScript(cfg, file.readAll());
    }
    // --sn is applied after the file, so it overrides any serial number the file sets.
    if (parser.isSet(sn))
        cfg.System.SN = parser.value(sn);
    sim.SetConfig(cfg);
    // The offset is set only when given, but the drift is always set, to 0 by default.
    if (parser.isSet(clockOffset))
        sim.SetClockOffset(clockOffsetS);
    sim.SetClockDrift(clockDriftPpm);
    sim.SetFaults(faults);

    QFile logFile;
    if (parser.isSet(log)) {
        logFile.setFileName(parser.value(log));
        // Append mode, so the commands of successive runs pile up in the same file.
        if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append))
            return Fail(QStringLiteral("%1: %2").arg(logFile.fileName(), logFile.errorString()));
    }
    const bool beVerbose = parser.isSet(verbose);
    // The lambda captures logFile and beVerbose by reference. Both live until main returns, which
    // happens only after Stop() has ended the worker. Each line is flushed at once so the log
    // stays complete if the process is killed.
    sim.SetCommandObserver([&](const QByteArray& command) {
        const QByteArray line = Escaped(command) + '\n';
        if (logFile.isOpen()) {
            logFile.write(line);
            logFile.flush();
        }
        if (beVerbose)
            std::fprintf(stderr, "<- %s", line.constData());
    });

    // The signals are taken by sigwait below; blocked before the worker starts
    // so that it never receives them. A shell starts background jobs with
    // SIGINT ignored, which would discard it before sigwait sees it.
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        std::signal(s, [](int) {});
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // The worker thread created later by Start() inherits this mask from the main thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QString error;
    // Fails, for example, when another simulator already offers the same COM link.
    if (!sim.Start(portNumber, &error))
        return Fail(error);
    // Noise is set in every case, but live rows start only when --live was given with at least 1
    // ms.
    sim.SetLiveNoise(noiseAmplitude);
    if (liveMs > 0)
        sim.StartLive(liveMs);
    std::fprintf(stderr, "loggersim: COM%d is %s -> %s (Ctrl+C ends)\n", portNumber,
                 qPrintable(sim.LinkPath()), qPrintable(sim.SlavePath()));

    int signal = 0;
    // Blocks until one of the three signals arrives. Which one it was does not matter; each leads
    // to the same orderly Stop().
    sigwait(&stopSignals, &signal);
    sim.Stop();
    std::fprintf(stderr, "loggersim: stopped, %s removed\n", qPrintable(sim.LinkPath()));
    return 0;
}
