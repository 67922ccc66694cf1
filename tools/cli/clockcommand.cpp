#include "clockcommand.h"

#include "clocktask.h"
#include "historycommand.h"
#include "jsonoutput.h"
#include "sessionlog.h"

#include <QRegularExpression>

#include <cstdio>

namespace corvina {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 64;
constexpr int kExitCantCreate = 73;

const char kClockUsage[] =
    "usage: corvinasetup-cli clock --port COMn [--speed BPS] [--precise] [--set] [--json]\n"
    "                              [--log FILE] [--history DIR | --no-history]\n";

void Say(const QString& text) {
    std::fprintf(stderr, "corvinasetup-cli: %s\n", qPrintable(text));
}

int ClockUsage(const QString& problem) {
    Say(problem);
    std::fputs(kClockUsage, stderr);
    return kExitUsage;
}

QString LoggerClockText(const QDateTime& clock) {
    return clock.isValid() ? clock.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
}

void PrintText(const ClockTaskOutcome& outcome, bool set) {
    if (!outcome.before.offset.valid)
        return;
    std::printf("Logger clock %s\n", qPrintable(LoggerClockText(outcome.before.loggerClock)));
    std::printf("Offset %s\n", qPrintable(ClockOffsetText(outcome.before.offset)));
    if (set && outcome.after.offset.valid) {
        std::printf("Set to this PC's clock; now %s\n",
                    qPrintable(LoggerClockText(outcome.after.loggerClock)));
        std::printf("Offset after setting %s\n", qPrintable(ClockOffsetText(outcome.after.offset)));
    }
}

void PrintDocument(const ClockTaskOutcome& outcome, const ClockTaskRequest& request) {
    QJsonObject doc = JsonDocument();
    doc.insert(QStringLiteral("port"), request.portName);
    doc.insert(QStringLiteral("result"), outcome.result);
    doc.insert(QStringLiteral("logger_clock"),
               outcome.before.loggerClock.isValid()
                   ? QJsonValue(outcome.before.loggerClock.toString(Qt::ISODate))
                   : QJsonValue::Null);
    const ClockOffset& before = outcome.before.offset;
    doc.insert(QStringLiteral("offset_s"),
               before.valid ? QJsonValue(before.offsetS) : QJsonValue());
    doc.insert(QStringLiteral("uncertainty_s"),
               before.valid ? QJsonValue(before.uncertaintyS) : QJsonValue());
    doc.insert(QStringLiteral("clock"), JsonClockOffset(before));
    doc.insert(QStringLiteral("set"), outcome.timeSent);
    if (request.set) {
        const ClockOffset& after = outcome.after.offset;
        doc.insert(QStringLiteral("offset_after_s"),
                   after.valid ? QJsonValue(after.offsetS) : QJsonValue());
        doc.insert(QStringLiteral("uncertainty_after_s"),
                   after.valid ? QJsonValue(after.uncertaintyS) : QJsonValue());
        doc.insert(QStringLiteral("clock_after"), JsonClockOffset(after));
    }
    PrintJson(doc);
}

} // namespace

int Clock(const QStringList& arguments, CTaskHost& host) {
    QStringList args = arguments;
    const bool json = TakeJsonFlag(args);
    HistoryChoice history;
    QString historyProblem;
    if (!TakeHistoryOptions(args, history, &historyProblem))
        return ClockUsage(historyProblem);
    ClockTaskRequest request;
    QString logFile;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--precise")) {
            request.precise = true;
        } else if (arg == QLatin1String("--set")) {
            request.set = true;
        } else if (arg == QLatin1String("--port") || arg == QLatin1String("--speed") ||
                   arg == QLatin1String("--log")) {
            if (args.isEmpty() || args.first().isEmpty())
                return ClockUsage(QStringLiteral("%1 needs a value").arg(arg));
            const QString value = args.takeFirst();
            if (arg == QLatin1String("--port"))
                request.portName = value;
            else if (arg == QLatin1String("--speed"))
                request.portSpeed = value;
            else
                logFile = value;
        } else {
            return ClockUsage(QStringLiteral("clock does not take %1").arg(arg));
        }
    }
    static const QRegularExpression kPort(QStringLiteral("^COM[0-9]{1,3}$"));
    if (!kPort.match(request.portName).hasMatch())
        return ClockUsage(
            request.portName.isEmpty()
                ? QStringLiteral("clock needs --port COMn")
                : QStringLiteral("'%1' is no port name such as COM3").arg(request.portName));
    static const QRegularExpression kSpeed(QStringLiteral("^[1-9][0-9]{1,6}$"));
    if (!kSpeed.match(request.portSpeed).hasMatch())
        return ClockUsage(
            QStringLiteral("'%1' is no bit rate such as 115200").arg(request.portSpeed));

    CSessionLog log;
    CCommandExchange exchange(theSerialPort);
    if (!logFile.isEmpty()) {
        QString error;
        if (!log.Open(logFile, &error)) {
            Say(error);
            return kExitCantCreate;
        }
        log.Note(QStringLiteral("clock %1 %2").arg(request.portName, request.portSpeed));
        exchange.SetSessionLog(&log);
    }
    const ClockTaskOutcome outcome = RunClockTask(request, host, exchange);
    if (log.IsOpen()) {
        exchange.SetSessionLog(nullptr);
        log.Note(QStringLiteral("result %1").arg(outcome.result));
        log.Flush();
    }
    // A setting is recorded even when the read-back failed: the clock was
    // set all the same.
    if (request.set && outcome.timeSent)
        RecordClockSetting(history, {outcome.before.serialNumber, request.portName,
                                     outcome.after.offset, QDateTime()});
    if (json)
        PrintDocument(outcome, request);
    else
        PrintText(outcome, request.set);
    return outcome.result == kResultOk ? kExitOk : outcome.result;
}

} // namespace corvina
