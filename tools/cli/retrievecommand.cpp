/*
 * Reads the logger's configuration over the port, saves it as a file, and can then print what the
 * logger said about itself. Retrieve runs a Retrieve job on a new configuration, applies the job's
 * outcome to it, and saves it through CTessarSetupDoc. PrintLoggerInfo prints the identity as text
 * lines, and LoggerInfoJson gives it as JSON.
 */
#include "retrievecommand.h"

#include "jsonoutput.h"
#include "jsonreports.h"
#include "loggerclock.h"
#include "loggercommand.h"
#include "tessarsetupdoc.h"

#include <cstdio>

namespace corvina {

namespace {

// Prints one 'Name value' line per item; the clock's offset line appears only when the logger's
// clock reading is valid.
void PrintLoggerInfo(const LoggerConfig& cfg) {
    const SystemSettings& sys = cfg.System;
    std::printf("SN %s\n", qPrintable(sys.SN));
    std::printf("DeviceModel %s\n", qPrintable(cfg.System.DeviceModel));
    // The logger reports its firmware with the word "Version" in front.
    const QString version = sys.Version.startsWith(QLatin1String("Version"))
                                ? sys.Version.mid(7).trimmed()
                                : sys.Version;
    // A reported 'Version 3.04' loses its leading word and the space, so the line reads 'Version
    // 3.04' and does not repeat the word.
    std::printf("Version %s\n", qPrintable(version));
    std::printf("Date %s.%s.%s\n", qPrintable(sys.DateDay), qPrintable(sys.DateMonth),
                qPrintable(sys.DateYear));
    std::printf("Time %s:%s:%s\n", qPrintable(sys.TimeHour), qPrintable(sys.TimeMinute),
                qPrintable(sys.TimeSecond));
    if (sys.LoggerClock.valid)
        std::printf("Clock %s\n", qPrintable(ClockOffsetText(sys.LoggerClock)));
    for (const SerialDriver& d : cfg.Drivers) {
        // The driver list ends at the first entry whose Id is 0; no entry after it is printed.
        if (d.Id == 0)
            break;
        std::printf("SerialDriver %d,%d,%s\n", d.Id, d.Kind, qPrintable(d.Name));
    }
}

} // namespace

const CommandSpec kRetrieveCommand = {
    "retrieve", "OUT --port COMn [--speed BPS] [--info] [--json]",
    "read the logger's configuration and save it as OUT; --info also\n"
    "prints its serial number, model, firmware, clock, the clock's\n"
    "offset from this PC's and serial drivers (--json: as JSON)\n"};

int Retrieve(const QStringList& args) {
    CCommandLine line(kRetrieveCommand);
    AddLoggerOptions(line, 0);
    line.AddFlag(QStringLiteral("info"),
                 QStringLiteral("also print the logger's serial number, model, firmware, clock, "
                                "the clock's offset from this PC's and serial drivers"));
    line.AddFlag(QStringLiteral("json"),
                 QStringLiteral("print what --info prints as one JSON document"));
    if (const auto done = line.Parse(args))
        return *done;
    if (line.Positional().size() != 1)
        return line.UsageError(QStringLiteral("retrieve takes exactly one file"));
    const QString out = line.Positional().first();
    LoggerOptions options;
    if (const auto done = ReadLoggerOptions(line, options))
        return *done;
    LoggerConfig cfg;
    NewConfiguration(cfg, options);
    const JobOutcome outcome = RunJob(LoggerJob(JobKind::Retrieve, cfg, options), options);
    // Only a complete configuration replaces the file.
    if (outcome.task.result != kResultOk)
        return outcome.task.result;
    // The job's outcome is copied into cfg here, so the saved file and the printed info both come
    // from it.
    ApplyTaskOutcome(cfg, outcome.taskOutcome);
    CTessarSetupDoc doc(cfg);
    QString error;
    if (!doc.OnSaveDocument(out, &error)) {
        Say(error);
        return kExitCantCreate;
    }
    // --json wins over --info and does not need it. Either one prints only after OUT is written,
    // so a failed save prints nothing.
    if (line.IsSet(QStringLiteral("json")))
        PrintJson(LoggerInfoJson(cfg, out));
    else if (line.IsSet(QStringLiteral("info")))
        PrintLoggerInfo(cfg);
    return kExitOk;
}

} // namespace corvina
