/*
 * Runs the clock command: it parses the link, history and flag options, runs the clock task over
 * the shared serial port with an optional session log, records a clock setting in the station
 * history, and prints the outcome as text or as JSON. The task's result becomes the exit status as
 * it stands unless it is kResultOk, which maps to kExitOk.
 */
#include "clockcommand.h"

#include "clocktask.h"
#include "exitcodes.h"
#include "historycommand.h"
#include "jsonoutput.h"
#include "sessionlog.h"

#include <cstdio>

namespace corvina {

namespace {

// An invalid clock gives an empty string rather than Qt's text for an invalid date.
QString LoggerClockText(const QDateTime& clock) {
    return clock.isValid() ? clock.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) : QString();
}

// Nothing is printed when the first reading gave no valid offset; the lines after the setting
// appear only with --set and a valid read-back offset.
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

// Missing values differ in the JSON: an invalid logger clock is null, while an invalid offset is
// an undefined QJsonValue, which QJsonObject::insert takes as removing the key, so offset_s and
// uncertainty_s are then absent.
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
    // "set" tells whether the time was sent, which can be true while the read-back offset is
    // invalid.
    doc.insert(QStringLiteral("set"), outcome.timeSent);
    // The keys after the setting appear whenever --set was asked, even when nothing was sent.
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

// Each summary line ends in "\n" so that CommandUsageEntry can indent it in the tool's usage.
const CommandSpec kClockCommand = {
    "clock",
    "--port COMn [--speed BPS] [--precise] [--set] [--json] [--history DIR | --no-history]",
    "print the logger's clock and how far it is from this PC's, with\n"
    "the uncertainty; --precise waits for the logger's second to change\n"
    "(about 0.1 s instead of 0.5 s); --set sets the logger's clock to\n"
    "this PC's to the second, without touching the configuration, and\n"
    "prints the offset read back; the setting is recorded in the\n"
    "station history (--history DIR, --no-history as for send)\n"};

int Clock(const QStringList& args, CTaskHost& host) {
    CCommandLine line(kClockCommand);
    line.AddLinkOptions();
    line.AddFlag(QStringLiteral("precise"),
                 QStringLiteral("read until the logger's second changes: about 0.1 s exact "
                                "instead of 0.5 s, a second longer"));
    line.AddFlag(QStringLiteral("set"),
                 QStringLiteral("set the logger's clock to this PC's to the second, without "
                                "touching the configuration, and read it back"));
    line.AddFlag(QStringLiteral("json"), QStringLiteral("print one JSON document instead"));
    line.AddHistoryOptions();
    // Parse returns a status only when the command is over: after --help (kExitOk) or after a
    // usage error.
    if (const auto done = line.Parse(args))
        return *done;
    // clock takes no positional arguments; the first one given is named in the error.
    if (!line.Positional().isEmpty())
        return line.UsageError(
            QStringLiteral("clock does not take %1").arg(line.Positional().first()));
    QString problem;
    const std::optional<LinkArguments> link = line.Link(&problem);
    if (!link)
        return line.UsageError(problem);
    const std::optional<HistoryChoice> history = line.History(&problem);
    if (!history)
        return line.UsageError(problem);
    ClockTaskRequest request;
    request.portName = link->port;
    request.portSpeed = link->speed;
    request.precise = line.IsSet(QStringLiteral("precise"));
    request.set = line.IsSet(QStringLiteral("set"));
    const bool json = line.IsSet(QStringLiteral("json"));
    const QString logFile = link->logFile;

    CSessionLog log;
    // The exchange talks over the shared theSerialPort; the log is attached only when --log was
    // given, and it outlives the task because both live in this scope.
    CCommandExchange exchange(theSerialPort);
    if (!logFile.isEmpty()) {
        QString error;
        if (!log.Open(logFile, &error)) {
            Say(error);
            return kExitCantCreate;
        }
        // The log starts with the command, port and speed, e.g. "clock COM3 115200".
        log.Note(QStringLiteral("clock %1 %2").arg(request.portName, request.portSpeed));
        exchange.SetSessionLog(&log);
    }
    const ClockTaskOutcome outcome = RunClockTask(request, host, exchange);
    if (log.IsOpen()) {
        // The log is detached before the result note and the flush, so the exchange writes nothing
        // after the result line.
        exchange.SetSessionLog(nullptr);
        log.Note(QStringLiteral("result %1").arg(outcome.result));
        log.Flush();
    }
    // A setting is recorded even when the read-back failed: the clock was
    // set all the same.
    if (request.set && outcome.timeSent)
        RecordClockSetting(*history, {outcome.before.serialNumber, request.portName,
                                      outcome.after.offset, QDateTime()});
    if (json)
        PrintDocument(outcome, request);
    else
        PrintText(outcome, request.set);
    return outcome.result == kResultOk ? kExitOk : outcome.result;
}

} // namespace corvina
