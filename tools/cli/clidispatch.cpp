// The tool's commands by name and its usage text.
#include "clidispatch.h"

#include "cliconsole.h"
#include "clockcommand.h"
#include "commandline.h"
#include "convertcommand.h"
#include "diffcommand.h"
#include "exitcodes.h"
#include "findcommand.h"
#include "historycommand.h"
#include "livecommand.h"
#include "portscommand.h"
#include "reportcommand.h"
#include "resetcommand.h"
#include "restorecommand.h"
#include "retrievecommand.h"
#include "sendcommand.h"

#include <cstdio>

namespace corvina {
namespace {

// clock is the only command here that gets a console host, so its task messages and progress go to
// stderr.
int ClockOnConsole(const QStringList& args) {
    CConsoleTaskHost host;
    return Clock(args, host);
}

// Restore is handed RestoreVersion as the function that does the restoring.
int RestoreFromHistory(const QStringList& args) {
    return Restore(args, RestoreVersion);
}

// history's help is answered here, on stdout with kExitOk, before HistoryCommand sees the
// arguments.
int History(const QStringList& args) {
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::printf("usage:\n%s", kHistoryUsage);
        return kExitOk;
    }
    return HistoryCommand(args);
}

// One row of the dispatch table: the name is matched exactly against the first argument, run gets
// the remaining arguments, and entry is null for commands left out of the command list.
struct Command {
    const char* name;
    int (*run)(const QStringList& args);
    // In the tool's usage; history and restore are told by kHistoryUsage.
    const CommandSpec* entry;
};

// In the order the tool's usage lists them.
const Command kCommands[] = {
    {"convert", Convert, &kConvertCommand},
    {"report", Report, &kReportCommand},
    {"ports", Ports, &kPortsCommand},
    {"diff", Diff, &kDiffCommand},
    {"send", Send, &kSendCommand},
    {"retrieve", Retrieve, &kRetrieveCommand},
    {"clock", ClockOnConsole, &kClockCommand},
    {"reset", Reset, &kResetCommand},
    {"find", FindSpeed, &kFindCommand},
    {"live", Live, &kLiveCommand},
    {"history", History, nullptr},
    {"restore", RestoreFromHistory, nullptr},
};

const char kCommonUsage[] =
    "\n"
    "--json prints one JSON document (\"schema\": 1) on standard output instead of text;\n"
    "messages stay on standard error and the exit status is the same.\n"
    "\n";

const char kLoggerUsage[] =
    "\n"
    "Every logger command but live takes --log FILE: the talk with the logger (commands,\n"
    "answers, results, with the time; the SIM PIN and passwords as ****) is appended to FILE,\n"
    "which is created readable by its owner only. Each records what it read or sent in\n"
    "the station history (--history DIR, else ~/.local/share/CorvinaSetup/history)\n"
    "unless given --no-history.\n"
    "COMn may also be a serial device server's URL: rfc2217://HOST:PORT (the server\n"
    "takes the bit rate) or tcp://HOST:PORT (raw, at the server's own rate).\n"
    "BPS is the PC's bit rate, 115200 unless given. The logger commands exit with 0 on\n"
    "success, 1 when the logger did not answer, 2 when it did not answer as expected,\n"
    "3 when a send went through but some commands were not acknowledged (listed),\n"
    "4 when a verified send found the logger holding something else,\n"
    "5 when another program holds the port and 6 on any other port failure.\n"
    "corvinasetup-cli COMMAND --help tells a command's options.\n";

// The command list follows table order, one synopsis and summary for each command with an entry,
// then the shared notes on --json, history and the logger commands.
QString UsageText() {
    QString text = QStringLiteral("usage: corvinasetup-cli COMMAND ...\n\ncommands:\n");
    for (const Command& command : kCommands)
        if (command.entry)
            text += CommandUsageEntry(*command.entry);
    return text + QString::fromUtf8(kCommonUsage) + QString::fromUtf8(kHistoryUsage) +
           QString::fromUtf8(kLoggerUsage);
}

// A usage error prints the problem with the tool's name, then the whole usage on stderr, and
// returns kExitUsage.
int Usage(const QString& problem) {
    Say(problem);
    std::fputs(qPrintable(UsageText()), stderr);
    return kExitUsage;
}

} // namespace

// The table is searched first; --help and -h count only as the first argument, so "send --help"
// reaches Send with ["--help"] and gets the command's own help.
int RunCommandLine(const QStringList& commandLine) {
    QStringList args = commandLine;
    if (args.isEmpty())
        return Usage(QStringLiteral("no command given"));
    // takeFirst leaves only the command's own arguments in args.
    const QString command = args.takeFirst();
    for (const Command& c : kCommands)
        if (command == QLatin1String(c.name))
            return c.run(args);
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        std::fputs(qPrintable(UsageText()), stdout);
        return kExitOk;
    }
    return Usage(QStringLiteral("unknown command '%1'").arg(command));
}

// Debug messages are dropped; every other type, info included, is printed as its bare text with a
// newline, the context unused.
void CliMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace corvina
