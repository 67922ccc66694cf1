// corvinasetup-cli: the configuration tool's operations from a shell.
//
// Exit status follows sysexits: 0 success, 64 usage, 66 input unreadable,
// 73 output not written. The logger commands exit with the task's result
// instead (1 no response, 2 no expected response, 5 port held by another
// program, 6 other port failure), or 3 after a send whose every step ran but
// some commands went unanswered, or 4 after a verified send that found the
// logger holding something else. diff exits like diff(1): 0 same, 1
// different, 2 trouble.
#include "activity.h"
#include "clockcommand.h"
#include "configbackup.h"
#include "configcompare.h"
#include "configreport.h"
#include "configscript.h"
#include "findcommand.h"
#include "historycommand.h"
#include "historydiff.h"
#include "jobfacts.h"
#include "jsonoutput.h"
#include "jsonreports.h"
#include "livecommand.h"
#include "loggerclock.h"
#include "loggerjob.h"
#include "loggertasks.h"
#include "portdescription.h"
#include "portlease.h"
#include "portmap.h"
#include "portprobe.h"
#include "reportrender.h"
#include "restorecommand.h"
#include "roundtripcheck.h"
#include "safewrite.h"
#include "sessionlog.h"
#include "tessarsetupdoc.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <unistd.h>

namespace corvina {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitUnanswered = 3;
constexpr int kExitNotVerified = 4;
constexpr int kDiffSame = 0;
constexpr int kDiffDifferent = 1;
constexpr int kDiffTrouble = 2;
constexpr int kExitUsage = 64;
constexpr int kExitNoInput = 66;
constexpr int kExitCantCreate = 73;

const char* const kUsage =
    "usage: corvinasetup-cli COMMAND ...\n"
    "\n"
    "commands:\n"
    "  convert IN OUT   read configuration file IN into a new configuration and save it as OUT\n"
    "                   (IN may be /dev/null for the factory defaults; OUT - is standard output)\n"
    "  report FILE OUT [--format md|html]\n"
    "                   write the configuration report of FILE as OUT: PDF, HTML or\n"
    "                   Markdown, chosen by OUT's extension (.pdf, .html, .md) or by\n"
    "                   --format; OUT - writes HTML or Markdown to standard output\n"
    "  ports [--verbose]\n"
    "                   list the COM ports that can be opened now, one per line; --verbose\n"
    "                   adds, tab-separated: the device, its /dev/serial/by-id name, USB\n"
    "                   vendor:product, interface, manufacturer, product, serial number\n"
    "                   and the programs that hold it open (ports held by another program\n"
    "                   are listed then too); a network port shows its URL as the device;\n"
    "                   --json prints the verbose list as JSON\n"
    "  diff A.txt B.txt [--show-secrets] [--json]\n"
    "  diff A.txt --port COMn [--speed BPS] [--show-secrets] [--json]\n"
    "                   list the fields a send would write differently, one per line:\n"
    "                   AIN12 RANGE: \"625\" -> \"1250\" (A's value first); the second form\n"
    "                   compares A with the logger's configuration, read as retrieve does.\n"
    "                   Exits 0 when there is no difference, 1 when there are, 2 on trouble.\n"
    "                   The SIM PIN and the passwords are shown as \"\u2022\u2022\u2022\u2022\" "
    "unless\n"
    "                   --show-secrets is given (also for send --verify)\n"
    "  send FILE --port COMn [--speed BPS] [--set-time] [--verify [--show-secrets]]\n"
    "                   [--backup DIR]\n"
    "                   send configuration file FILE to the logger and have it stored;\n"
    "                   --set-time also sets the logger's clock to this PC's; --verify\n"
    "                   reads the configuration back afterwards and exits with 4 when the\n"
    "                   logger holds something else (the differing fields on stderr);\n"
    "                   --backup first saves the logger's configuration as\n"
    "                   DIR/<SN>/<yyyymmdd-hhmmss>-before-send.txt (reset: -before-reset.txt)\n"
    "  retrieve OUT --port COMn [--speed BPS] [--info] [--json]\n"
    "                   read the logger's configuration and save it as OUT; --info also\n"
    "                   prints its serial number, model, firmware, clock, the clock's\n"
    "                   offset from this PC's and serial drivers (--json: as JSON)\n"
    "  clock --port COMn [--speed BPS] [--precise] [--set] [--json]\n"
    "                   print the logger's clock and how far it is from this PC's, with\n"
    "                   the uncertainty; --precise waits for the logger's second to change\n"
    "                   (about 0.1 s instead of 0.5 s); --set sets the logger's clock to\n"
    "                   this PC's to the second, without touching the configuration, and\n"
    "                   prints the offset read back; the setting is recorded in the\n"
    "                   station history (--history DIR, --no-history as for send)\n"
    "  reset --port COMn [--speed BPS] [--backup DIR]\n"
    "                   reset the logger to its factory configuration\n"
    "  find --port COMn [--json]\n"
    "                   find the bit rate the logger answers at: the service-mode handshake\n"
    "                   alone at each bit rate of the link panel's list; prints the one\n"
    "                   that answers\n"
    "  live --port COMn [--speed BPS] [--config FILE] [--seconds N] [--csv FILE]\n"
    "                   print the rows the logger writes, tab-separated under a header of\n"
    "                   Date, Time and the columns of FILE's outputs; --csv FILE also\n"
    "                   records them; ends after N seconds (at most 31622400, a year)\n"
    "                   or at Ctrl+C with 0; --json prints one JSON object per row instead\n"
    "\n"
    "--json prints one JSON document (\"schema\": 1) on standard output instead of text;\n"
    "messages stay on standard error and the exit status is the same.\n"
    "\n"
    "%HISTORY%"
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
    "5 when another program holds the port and 6 on any other port failure.\n";

QString UsageText() {
    return QString::fromUtf8(kUsage).replace(QStringLiteral("%HISTORY%"),
                                             QString::fromUtf8(kHistoryUsage));
}

void Error(const QString& text) {
    std::fprintf(stderr, "corvinasetup-cli: %s\n", qPrintable(text));
}

int Usage(const QString& problem = {}) {
    if (!problem.isEmpty())
        Error(problem);
    std::fputs(qPrintable(UsageText()), stderr);
    return kExitUsage;
}

// Opens a configuration file into a new configuration as the program does;
// what was unusual about the file goes to stderr. False after a message
// when the file could not be opened.
bool OpenInput(CTessarSetupDoc& doc, const QString& path) {
    doc.OnNewDocument();
    QString error;
    LoadReport report;
    if (!doc.OnOpenDocument(path, &error, &report)) {
        Error(error);
        return false;
    }
    for (const QString& note : LoadNotes(report))
        Error(QStringLiteral("%1: %2").arg(path, note));
    return true;
}

// OUT "-": the bytes go to standard output, all of them or a message and 73.
int WriteToStandardOutput(const QByteArray& bytes) {
    std::fflush(stdout);
    QString reason;
    if (!WriteAllToDescriptor(STDOUT_FILENO, bytes, &reason)) {
        Error(QStringLiteral("Cannot write to standard output: %1").arg(reason));
        return kExitCantCreate;
    }
    return kExitOk;
}

int Convert(const QStringList& args) {
    if (args.size() != 2)
        return Usage(QStringLiteral("convert takes IN and OUT"));
    LoggerConfig cfg;
    CTessarSetupDoc doc(cfg);
    if (!OpenInput(doc, args[0]))
        return kExitNoInput;
    QString error;
    if (args[1] == QLatin1String("-")) {
        const EncodedScript script = EncodeConfigScript(cfg);
        if (!script.ok()) {
            Error(script.error);
            return kExitCantCreate;
        }
        return WriteToStandardOutput(script.bytes);
    }
    if (!doc.OnSaveDocument(args[1], &error)) {
        Error(error);
        return kExitCantCreate;
    }
    return kExitOk;
}

int Report(QStringList args) {
    std::optional<ReportFormat> format;
    if (const qsizetype at = args.indexOf(QStringLiteral("--format")); at >= 0) {
        const QString name = at + 1 < args.size() ? args[at + 1] : QString();
        if (name == QLatin1String("md"))
            format = ReportFormat::Markdown;
        else if (name == QLatin1String("html"))
            format = ReportFormat::Html;
        else
            return Usage(QStringLiteral("--format takes md or html"));
        args.remove(at, 2);
    }
    if (args.size() != 2)
        return Usage(QStringLiteral("report takes FILE and OUT"));
    const bool toStandardOutput = args[1] == QLatin1String("-");
    if (toStandardOutput && !format)
        return Usage(QStringLiteral("report to '-' needs --format md or --format html"));
    if (!format)
        format = ReportFormatForPath(args[1]);
    if (!format)
        return Usage(
            QStringLiteral("'%1': the report is written as .pdf, .html or .md").arg(args[1]));
    LoggerConfig cfg;
    CTessarSetupDoc doc(cfg);
    if (!OpenInput(doc, args[0]))
        return kExitNoInput;
    const ConfigReport report =
        BuildConfigReport(cfg, {doc.GetTitle(), QDateTime::currentDateTime()});
    if (toStandardOutput)
        return WriteToStandardOutput(*format == ReportFormat::Html
                                         ? ReportToHtml(report).toUtf8()
                                         : ReportToMarkdown(report).toUtf8());
    QString error;
    if (!SaveReport(report, args[1], *format, &error)) {
        Error(error);
        return kExitCantCreate;
    }
    return kExitOk;
}

int Ports(QStringList args) {
    const bool json = TakeJsonFlag(args);
    const bool verbose = json || args == QStringList{QStringLiteral("--verbose")};
    if (!args.isEmpty() && args != QStringList{QStringLiteral("--verbose")})
        return Usage(QStringLiteral("ports takes no arguments but --verbose and --json"));
    if (!verbose) {
        for (int port : ListPresentPorts())
            std::printf("COM%d\n", port);
        return kExitOk;
    }
    // Verbose: the ports held by another program too, with who holds them.
    std::vector<PortDescription> ports;
    for (int port = 1; port <= 255; ++port) {
        const uint32_t error = ProbePortError(port);
        if (error == 0 || error == kSerialAccessDenied)
            ports.push_back(DescribePort(port));
    }
    if (json) {
        PrintJson(PortsJson(ports));
        return kExitOk;
    }
    for (const PortDescription& d : ports)
        std::printf("%s\n", qPrintable(PortDescriptionLine(d)));
    return kExitOk;
}

// The logger jobs' messages go to stderr; the progress shows on a terminal.
class CConsoleTaskHost : public CJobHost {
public:
    CConsoleTaskHost() : m_bTerminal(isatty(fileno(stderr)) == 1) {}
    ~CConsoleTaskHost() override { EndProgressLine(); }

    void SetProgress(int percent) override {
        if (!m_bTerminal)
            return;
        std::fprintf(stderr, "\r%3d%%", percent);
        std::fflush(stderr);
        m_bProgressShown = true;
    }

    void ShowError(const QString& caption, const QString& text) override {
        EndProgressLine();
        const bool list = caption == QLatin1String(kNoResponseCaption);
        if (!list && !text.contains(QLatin1Char('\n'))) {
            Error(caption + QStringLiteral(": ") + text);
            return;
        }
        Error(caption + QLatin1Char(':'));
        for (const QString& line : text.split(QLatin1Char('\n')))
            std::fprintf(stderr, "  %s\n", qPrintable(line));
    }

private:
    void EndProgressLine() {
        if (m_bProgressShown)
            std::fputs("\r     \r", stderr);
        m_bProgressShown = false;
    }

    bool m_bTerminal;
    bool m_bProgressShown = false;
};

struct LoggerOptions {
    QStringList positional;
    QString port;
    QString speed = QStringLiteral("115200");
    bool setTime = false;
    bool info = false;
    bool verify = false;
    bool showSecrets = false;
    QString backupDir; // empty: no backup
    QString logFile;   // empty: no transcript
    std::shared_ptr<CSessionLog> log;
    HistoryChoice history;
};

// The options beyond --port and --speed that a logger command takes.
enum LoggerOption : unsigned {
    kSetTime = 1,
    kInfo = 2,
    kVerify = 4,
    kBackup = 8,
    kShowSecrets = 16
};

// Reads the options a logger command allows; a message when they are wrong.
std::optional<LoggerOptions> ParseLoggerOptions(const QString& command, QStringList args,
                                                int positionalCount, unsigned allowed,
                                                QString* problem) {
    LoggerOptions options;
    if (!TakeHistoryOptions(args, options.history, problem))
        return std::nullopt;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--port") || arg == QLatin1String("--speed")) {
            if (args.isEmpty()) {
                *problem = QStringLiteral("%1 needs a value").arg(arg);
                return std::nullopt;
            }
            (arg == QLatin1String("--port") ? options.port : options.speed) = args.takeFirst();
        } else if ((allowed & kSetTime) && arg == QLatin1String("--set-time")) {
            options.setTime = true;
        } else if ((allowed & kInfo) && arg == QLatin1String("--info")) {
            options.info = true;
        } else if ((allowed & kVerify) && arg == QLatin1String("--verify")) {
            options.verify = true;
        } else if ((allowed & kShowSecrets) && arg == QLatin1String("--show-secrets")) {
            options.showSecrets = true;
        } else if ((allowed & kBackup) && arg == QLatin1String("--backup")) {
            if (args.isEmpty() || args.first().isEmpty()) {
                *problem = QStringLiteral("--backup needs a folder");
                return std::nullopt;
            }
            options.backupDir = args.takeFirst();
        } else if (arg == QLatin1String("--log")) {
            if (args.isEmpty() || args.first().isEmpty()) {
                *problem = QStringLiteral("--log needs a file");
                return std::nullopt;
            }
            options.logFile = args.takeFirst();
        } else if (arg.startsWith(QLatin1String("--"))) {
            *problem = QStringLiteral("%1 does not take %2").arg(command, arg);
            return std::nullopt;
        } else {
            options.positional << arg;
        }
    }
    if (options.positional.size() != positionalCount) {
        *problem = positionalCount == 0 ? QStringLiteral("%1 takes no file").arg(command)
                                        : QStringLiteral("%1 takes exactly one file").arg(command);
        return std::nullopt;
    }
    if (options.port.isEmpty()) {
        *problem = QStringLiteral("%1 needs --port COMn").arg(command);
        return std::nullopt;
    }
    const std::optional<QString> portName = PortNameOfArgument(options.port, problem);
    if (!portName)
        return std::nullopt;
    options.port = *portName;
    static const QRegularExpression kSpeed(QStringLiteral("^[1-9][0-9]{1,6}$"));
    if (!kSpeed.match(options.speed).hasMatch()) {
        *problem = QStringLiteral("'%1' is no bit rate such as 115200").arg(options.speed);
        return std::nullopt;
    }
    return options;
}

// Runs a job as the program does, holding the port's lease while it runs.
// With --log, the job's transcript is appended to the log.
// What the job learned goes to the station history (not with --no-history);
// restore names the send a restore.
JobOutcome RunJob(JobSettings settings, const LoggerOptions& options, bool restore = false) {
    std::optional<CPortLease> lease = CPortLease::Take(ActivityBitOfJob(settings.kind));
    CConsoleTaskHost host;
    CCommandExchange exchange(theSerialPort);
    JobOutcome outcome = RunLoggerJob(settings, host, exchange, options.log.get());
    for (const JobFacts& facts : FactsOfJobOutcome(outcome, restore))
        RecordJob(options.history, facts);
    return outcome;
}

// Opens the --log file, if one was named. False after a message.
bool OpenSessionLog(LoggerOptions& options) {
    if (options.logFile.isEmpty())
        return true;
    options.log = std::make_shared<CSessionLog>();
    QString error;
    if (!options.log->Open(options.logFile, &error)) {
        Error(error);
        return false;
    }
    return true;
}

// Fields the logger did not report are not differences; the user still
// hears of them, apart from the differences.
void ReportNotReported(const ConfigComparison& comparison) {
    for (const FieldName& f : comparison.notReported)
        Error(QStringLiteral("not reported by the logger: %1").arg(FieldLabel(f)));
}

void NewConfiguration(LoggerConfig& cfg, const LoggerOptions& options) {
    CTessarSetupDoc doc(cfg);
    doc.OnNewDocument();
    cfg.Link.PortName = options.port;
    cfg.Link.PortSpeed = options.speed;
    cfg.Link.SetSystemTime = options.setTime ? 1 : 0;
}

// The job's settings for cfg on the options' port; --backup and --verify
// where the command takes them.
JobSettings LoggerJob(JobKind kind, const LoggerConfig& cfg, const LoggerOptions& options) {
    JobSettings settings;
    settings.kind = kind;
    settings.config = cfg;
    settings.config.Link.PortName = options.port;
    settings.config.Link.PortSpeed = options.speed;
    settings.config.Link.SetSystemTime = options.setTime ? 1 : 0;
    settings.backup = !options.backupDir.isEmpty();
    settings.backupRoot = options.backupDir;
    settings.verify = options.verify;
    return settings;
}

// What the backup step says, and the status to exit with when it kept the
// task from running: the read's, or 73 for a copy that could not be written.
// 0 to go on.
int BackupStatus(const JobOutcome& outcome) {
    if (!outcome.backupError.isEmpty()) {
        Error(outcome.backupError + QStringLiteral(" Nothing was changed."));
        return kExitCantCreate;
    }
    if (outcome.backup.ran && outcome.backup.result != kResultOk) {
        if (outcome.backup.result > 0)
            Error(QStringLiteral("the logger's configuration could not be read for the backup; "
                                 "nothing was changed"));
        return outcome.backup.result;
    }
    if (!outcome.backupPath.isEmpty())
        Error(QStringLiteral("backup of the logger's configuration: %1").arg(outcome.backupPath));
    return kExitOk;
}

// Sends cfg with the options of send: the backup read, the send and the
// verify read as one job, recorded in the history. A restore names the
// logger it is meant for in restoreOf and reads its backup also without
// --backup.
int SendConfiguration(LoggerConfig& cfg, std::optional<LoggerOptions> options,
                      const QString& restoreOf = {}) {
    JobSettings settings = LoggerJob(JobKind::Send, cfg, *options);
    if (const auto problem = CheckRoundTrip(settings.config)) {
        Error(problem->message + QStringLiteral(". Nothing was sent."));
        return kExitNoInput;
    }
    const bool restore = !restoreOf.isEmpty();
    if (restore) {
        settings.backup = true;
        settings.requiredSerialNumber = restoreOf;
    }
    const JobOutcome outcome = RunJob(std::move(settings), *options, restore);
    if (outcome.wrongLogger) {
        Error(QStringLiteral("the logger on %1 is %2, not %3; nothing was sent")
                  .arg(options->port, outcome.serialNumber, restoreOf));
        return kResultNotExpected;
    }
    if (const int backup = BackupStatus(outcome); backup != kExitOk)
        return backup;
    const TaskOutcome& sent = outcome.taskOutcome;
    if (sent.result != kResultOk) {
        // Where the send stopped and what the logger holds now.
        if (sent.pastHandshake) {
            const QStringList lines = SendFailureText(outcome).split(QLatin1Char('\n'));
            Error(lines.first());
            for (const QString& line : lines.mid(2))
                Error(line);
        }
        return sent.result;
    }
    const int sendStatus = sent.noResponseList.isEmpty() ? kExitOk : kExitUnanswered;
    if (!outcome.verify.ran)
        return sendStatus;
    if (outcome.verify.result != kResultOk) {
        Error(QStringLiteral("the send went through, but the configuration could not be read back "
                             "to verify it"));
        return outcome.verify.result;
    }
    const ConfigComparison& comparison = *outcome.comparison;
    ReportNotReported(comparison);
    if (comparison.Same())
        return sendStatus;
    Error(QStringLiteral("the logger holds something else than was sent:"));
    for (const FieldDifference& d : comparison.differences)
        std::fprintf(stderr, "%s\n", qPrintable(DifferenceLine(d, options->showSecrets)));
    return kExitNotVerified;
}

int Send(const QStringList& args) {
    QString problem;
    auto options = ParseLoggerOptions(QStringLiteral("send"), args, 1,
                                      kSetTime | kVerify | kBackup | kShowSecrets, &problem);
    if (!options)
        return Usage(problem);
    if (!OpenSessionLog(*options))
        return kExitCantCreate;
    LoggerConfig cfg;
    CTessarSetupDoc doc(cfg);
    if (!OpenInput(doc, options->positional[0]))
        return kExitNoInput;
    return SendConfiguration(cfg, std::move(options));
}

// restore SN REV --port COMn ...: the version from the history, sent as send
// sends a file.
int RestoreVersion(const QString& serialNumber, const QByteArray& script, const QStringList& args) {
    QString problem;
    auto options = ParseLoggerOptions(QStringLiteral("restore"), args, 0,
                                      kSetTime | kVerify | kBackup | kShowSecrets, &problem);
    if (!options)
        return Usage(problem);
    if (!OpenSessionLog(*options))
        return kExitCantCreate;
    LoggerConfig cfg;
    CTessarSetupDoc doc(cfg);
    doc.OnNewDocument();
    LoadHistoryFile(cfg, script);
    return SendConfiguration(cfg, std::move(options), serialNumber);
}

// diff A B, or diff A --port COMn: every failure is trouble (2), as in diff(1).
int Diff(QStringList args) {
    const bool showSecrets = args.removeAll(QStringLiteral("--show-secrets")) > 0;
    const bool json = TakeJsonFlag(args);
    const auto usage = [](const QString& problem) {
        Usage(problem);
        return kDiffTrouble;
    };
    const bool withLogger = std::any_of(args.begin(), args.end(), [](const QString& a) {
        return a.startsWith(QLatin1String("--"));
    });
    if (!withLogger) {
        if (args.size() != 2)
            return usage(QStringLiteral("diff takes two files, or one file and --port COMn"));
        LoggerConfig first;
        LoggerConfig second;
        CTessarSetupDoc firstDoc(first);
        CTessarSetupDoc secondDoc(second);
        if (!OpenInput(firstDoc, args[0]) || !OpenInput(secondDoc, args[1]))
            return kDiffTrouble;
        const ConfigComparison comparison = CompareConfigs(first, second);
        if (json)
            PrintJson(DiffJson(comparison, args[0], args[1], showSecrets));
        else
            for (const FieldDifference& d : comparison.differences)
                std::printf("%s\n", qPrintable(DifferenceLine(d, showSecrets)));
        return comparison.Same() ? kDiffSame : kDiffDifferent;
    }
    QString problem;
    auto options = ParseLoggerOptions(QStringLiteral("diff"), args, 1, 0, &problem);
    if (!options)
        return usage(problem);
    if (!OpenSessionLog(*options))
        return kDiffTrouble;
    LoggerConfig file;
    CTessarSetupDoc doc(file);
    if (!OpenInput(doc, options->positional[0]))
        return kDiffTrouble;
    const JobOutcome outcome = RunJob(LoggerJob(JobKind::Compare, file, *options), *options);
    if (!outcome.comparison)
        return kDiffTrouble;
    const ConfigComparison& comparison = *outcome.comparison;
    ReportNotReported(comparison);
    if (json)
        PrintJson(DiffJson(comparison, options->positional[0], options->port, showSecrets));
    else
        for (const FieldDifference& d : comparison.differences)
            std::printf("%s\n", qPrintable(DifferenceLine(d, showSecrets)));
    return comparison.Same() ? kDiffSame : kDiffDifferent;
}

void PrintLoggerInfo(const LoggerConfig& cfg) {
    const SystemSettings& sys = cfg.System;
    std::printf("SN %s\n", qPrintable(sys.SN));
    std::printf("DeviceModel %s\n", qPrintable(cfg.Link.DeviceModel));
    // The logger reports its firmware with the word "Version" in front.
    const QString version = sys.Version.startsWith(QLatin1String("Version"))
                                ? sys.Version.mid(7).trimmed()
                                : sys.Version;
    std::printf("Version %s\n", qPrintable(version));
    std::printf("Date %s.%s.%s\n", qPrintable(sys.DateDay), qPrintable(sys.DateMonth),
                qPrintable(sys.DateYear));
    std::printf("Time %s:%s:%s\n", qPrintable(sys.TimeHour), qPrintable(sys.TimeMinute),
                qPrintable(sys.TimeSecond));
    if (sys.LoggerClock.valid)
        std::printf("Clock %s\n", qPrintable(ClockOffsetText(sys.LoggerClock)));
    for (const SerialDriver& d : cfg.Drivers) {
        if (d.Id == 0)
            break;
        std::printf("SerialDriver %d,%d,%s\n", d.Id, d.Kind, qPrintable(d.Name));
    }
}

int Retrieve(QStringList args) {
    const bool json = TakeJsonFlag(args);
    QString problem;
    auto options = ParseLoggerOptions(QStringLiteral("retrieve"), args, 1, kInfo, &problem);
    if (!options)
        return Usage(problem);
    if (!OpenSessionLog(*options))
        return kExitCantCreate;
    LoggerConfig cfg;
    NewConfiguration(cfg, *options);
    const JobOutcome outcome = RunJob(LoggerJob(JobKind::Retrieve, cfg, *options), *options);
    // Only a complete configuration replaces the file.
    if (outcome.task.result != kResultOk)
        return outcome.task.result;
    ApplyTaskOutcome(cfg, outcome.taskOutcome);
    CTessarSetupDoc doc(cfg);
    QString error;
    if (!doc.OnSaveDocument(options->positional[0], &error)) {
        Error(error);
        return kExitCantCreate;
    }
    if (json)
        PrintJson(LoggerInfoJson(cfg, options->positional[0]));
    else if (options->info)
        PrintLoggerInfo(cfg);
    return kExitOk;
}

int Reset(const QStringList& args) {
    QString problem;
    auto options = ParseLoggerOptions(QStringLiteral("reset"), args, 0, kBackup, &problem);
    if (!options)
        return Usage(problem);
    if (!OpenSessionLog(*options))
        return kExitCantCreate;
    LoggerConfig cfg;
    NewConfiguration(cfg, *options);
    const JobOutcome outcome = RunJob(LoggerJob(JobKind::Reset, cfg, *options), *options);
    if (const int backup = BackupStatus(outcome); backup != kExitOk)
        return backup;
    return outcome.task.result;
}

// The debug traces of the serial port and the tasks are for a debugger, not
// for the user of a shell tool.
// While the offscreen platform starts, its remarks about the desktop session
// (no XDG_RUNTIME_DIR under a service account, for one) are no news to the
// user of a command that writes a file.
bool quietPlatformStart = false;

void DropDebugTraces(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || (quietPlatformStart && type == QtWarningMsg))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace
} // namespace corvina

int main(int argc, char** argv) {
    qInstallMessageHandler(corvina::DropDebugTraces);
    // The report's pages are laid out by Qt's text layout, which needs a GUI
    // application; it runs without a window on the offscreen platform.
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && std::strcmp(argv[1], "report") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        corvina::quietPlatformStart = true;
        app = std::make_unique<QGuiApplication>(argc, argv);
        corvina::quietPlatformStart = false;
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty())
        return corvina::Usage(QStringLiteral("no command given"));
    const QString command = args.takeFirst();
    if (command == QLatin1String("convert"))
        return corvina::Convert(args);
    if (command == QLatin1String("report"))
        return corvina::Report(args);
    if (command == QLatin1String("ports"))
        return corvina::Ports(args);
    if (command == QLatin1String("diff"))
        return corvina::Diff(args);
    if (command == QLatin1String("send"))
        return corvina::Send(args);
    if (command == QLatin1String("retrieve"))
        return corvina::Retrieve(args);
    if (command == QLatin1String("reset"))
        return corvina::Reset(args);
    if (command == QLatin1String("live"))
        return corvina::Live(args);
    if (command == QLatin1String("clock")) {
        corvina::CConsoleTaskHost host;
        return corvina::Clock(args, host);
    }
    if (command == QLatin1String("history"))
        return corvina::HistoryCommand(args);
    if (command == QLatin1String("restore"))
        return corvina::Restore(args, corvina::RestoreVersion);
    if (command == QLatin1String("find"))
        return corvina::FindSpeed(args);
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        std::fputs(qPrintable(corvina::UsageText()), stdout);
        return corvina::kExitOk;
    }
    return corvina::Usage(QStringLiteral("unknown command '%1'").arg(command));
}
