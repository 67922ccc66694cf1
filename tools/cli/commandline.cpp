/*
 * Parses and describes the tool's command lines on top of QCommandLineParser. A CCommandLine is
 * built from one CommandSpec; Add gives the parser each option and keeps a text record for it in
 * m_options, and that list drives the value checks, the wording of errors, Takes and the layout of
 * --help. Parse must run before IsSet, Value, Link or History read anything, and UsageError and
 * HelpText print in the synopsis form of the spec. Say and CommandUsageEntry serve the whole tool,
 * for messages and for the overall usage.
 */
#include "commandline.h"

#include "portmap.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace corvina {

namespace {

// Used both as the program name handed to the parser and as the prefix of every message.
const QString kTool = QStringLiteral("corvinasetup-cli");
// Where the summary and the continued synopsis lines of the tool's usage
// begin.
constexpr int kUsageIndent = 19;
// --help wraps option descriptions to this width.
constexpr int kHelpWidth = 79;

// Empty lines are dropped, so a trailing "\n" in a spec text adds no blank line.
QStringList Lines(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// text broken at spaces into lines of at most width characters.
QStringList Wrapped(const QString& text, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A word wider than width is kept whole on a line of its own; for width 10, "aaa bbbb cc"
        // gives "aaa bbbb" (8), since adding " cc" would make 11.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

// Every message carries the tool's name, e.g. "corvinasetup-cli: no command given".
void Say(const QString& text) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(kTool), qPrintable(text));
}

// A synopsis line starting with a space continues the one before it under the indent; any other
// starts a new form as "  name ..."; each summary line goes under the 19-column indent.
QString CommandUsageEntry(const CommandSpec& entry) {
    const QString indent(kUsageIndent, QLatin1Char(' '));
    QString text;
    for (const QString& line : Lines(entry.synopsis)) {
        if (line.startsWith(QLatin1Char(' ')))
            text += indent + line.trimmed() + QLatin1Char('\n');
        else
            text += QStringLiteral("  %1 %2\n").arg(QString::fromUtf8(entry.name), line);
    }
    for (const QString& line : Lines(entry.summary))
        text += indent + line + QLatin1Char('\n');
    return text;
}

CCommandLine::CCommandLine(const CommandSpec& entry, int usageStatus)
    : m_spec(entry), m_usageStatus(usageStatus) {
    // -port is --port; "-" alone stays a file name (standard output).
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Every command line takes -h and --help; the record is named "help", the name Parse asks the
    // parser about.
    Add(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}),
        {QStringLiteral("-h, --help"),
         QStringLiteral("show this help"),
         {},
         false,
         false,
         QStringLiteral("help"),
         false});
}

// The parser's option and its text record are added together, so m_options keeps the order in
// which --help lists them.
void CCommandLine::Add(const QCommandLineOption& option, OptionText text) {
    m_parser.addOption(option);
    m_options.push_back(std::move(text));
}

// A flag takes no value: valued is false, so Parse never checks it for an empty value.
void CCommandLine::AddFlag(const QString& name, const QString& description, bool hidden) {
    Add(QCommandLineOption(name),
        {QStringLiteral("--") + name, description, {}, false, hidden, name, false});
}

void CCommandLine::AddValue(const QString& name, const QString& valueName,
                            const QString& description, const QString& missing, bool rejectEmpty) {
    // Without its own text the missing message is "--NAME needs a value", e.g. "--speed needs a
    // value".
    Add(QCommandLineOption(name, description, valueName),
        {QStringLiteral("--%1 %2").arg(name, valueName), description,
         missing.isEmpty() ? QStringLiteral("--%1 needs a value").arg(name) : missing, rejectEmpty,
         false, name, true});
}

// --port is always added; the kSpeed and kLog bits of which add --speed and --log.
void CCommandLine::AddLinkOptions(unsigned which) {
    AddValue(QStringLiteral("port"), QStringLiteral("COMn"),
             QStringLiteral("the logger's port: COM1 to COM255, or a serial device server's "
                            "URL rfc2217://HOST:PORT or tcp://HOST:PORT"));
    if (which & kSpeed)
        AddValue(QStringLiteral("speed"), QStringLiteral("BPS"),
                 QStringLiteral("the PC's bit rate, 115200 unless given"));
    if (which & kLog)
        AddValue(QStringLiteral("log"), QStringLiteral("FILE"),
                 QStringLiteral("append the talk with the logger (commands, answers, results, "
                                "with the time; secrets as ****) to FILE, created readable by "
                                "its owner only"),
                 QStringLiteral("--log needs a file"), true);
}

void CCommandLine::AddHistoryOptions() {
    AddValue(QStringLiteral("history"), QStringLiteral("DIR"),
             QStringLiteral("record in the station history at DIR instead of "
                            "~/.local/share/CorvinaSetup/history"),
             QStringLiteral("--history needs a folder"), true);
    AddFlag(QStringLiteral("no-history"), QStringLiteral("record nothing in the station history"));
}

std::optional<int> CCommandLine::Parse(const QStringList& args) {
    // kTool goes in front because the parser takes the first element as the program's name.
    const bool parsed = m_parser.parse(QStringList{kTool} + args);
    // --help wins over a failed parse: whenever the parser saw it, the help is printed and kExitOk
    // returned.
    if (m_parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(HelpText()), stdout);
        return kExitOk;
    }
    if (!parsed)
        return UsageError(ProblemOfFailedParse(args));
    // Only valued options that were given are checked; a rejectEmpty one fails on an empty value,
    // and --history also on a value such as "--no-history".
    for (const OptionText& option : m_options) {
        if (!option.valued || !m_parser.isSet(option.name))
            continue;
        const QString value = m_parser.value(option.name);
        // A folder or file named "--..." is the next option, forgotten value.
        if (option.rejectEmpty && (value.isEmpty() || (option.name == QLatin1String("history") &&
                                                       value.startsWith(QLatin1String("--")))))
            return UsageError(option.missing);
    }
    // nullopt tells the command to go on.
    return std::nullopt;
}

QString CCommandLine::ProblemOfFailedParse(const QStringList& args) const {
    const QString command = QString::fromUtf8(m_spec.name);
    const QStringList unknown = m_parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // Named as it was written.
        const QString& name = unknown.first();
        // Each argument is compared up to any "=", so "--colour=red" is reported as "--colour",
        // and "-colour" as it was written.
        for (const QString& arg : args) {
            const QString written = arg.section(QLatin1Char('='), 0, 0);
            if (written == QStringLiteral("--") + name || written == QStringLiteral("-") + name)
                return QStringLiteral("%1 does not take %2").arg(command, written);
        }
        return QStringLiteral("%1 does not take --%2").arg(command, name);
    }
    // The other failure: an option that needs a value ended the line.
    if (!args.isEmpty()) {
        // The line's last argument names the option left without a value, e.g. "clock --port"
        // gives "--port needs a value".
        for (const OptionText& option : m_options)
            if (option.valued && (args.last() == QStringLiteral("--") + option.name ||
                                  args.last() == QStringLiteral("-") + option.name))
                return option.missing;
    }
    // Any other failure falls back to the parser's own text.
    return m_parser.errorText();
}

// Takes guards IsSet and Value: a name the command never added reads as unset or empty without
// being asked of the parser.
bool CCommandLine::Takes(const QString& name) const {
    return std::any_of(m_options.begin(), m_options.end(),
                       [&](const OptionText& option) { return option.name == name; });
}

bool CCommandLine::IsSet(const QString& name) const {
    return Takes(name) && m_parser.isSet(name);
}

QString CCommandLine::Value(const QString& name) const {
    return Takes(name) ? m_parser.value(name) : QString();
}

QStringList CCommandLine::Positional() const {
    return m_parser.positionalArguments();
}

// speed keeps its default unless --speed was given; either way it must be 2 to 7 digits with no
// leading zero, so "9600" and "115200" pass while "5" and "0115200" fail.
std::optional<LinkArguments> CCommandLine::Link(QString* problem) const {
    LinkArguments link;
    const QString port = Value(QStringLiteral("port"));
    if (port.isEmpty()) {
        *problem = QStringLiteral("%1 needs --port COMn").arg(QString::fromUtf8(m_spec.name));
        return std::nullopt;
    }
    // PortNameOfArgument gives the port name, or nothing after filling problem.
    const std::optional<QString> portName = PortNameOfArgument(port, problem);
    if (!portName)
        return std::nullopt;
    link.port = *portName;
    if (IsSet(QStringLiteral("speed")))
        link.speed = Value(QStringLiteral("speed"));
    static const QRegularExpression kSpeed(QStringLiteral("^[1-9][0-9]{1,6}$"));
    if (!kSpeed.match(link.speed).hasMatch()) {
        *problem = QStringLiteral("'%1' is no bit rate such as 115200").arg(link.speed);
        return std::nullopt;
    }
    // Empty when the command has no --log or it was not given.
    link.logFile = Value(QStringLiteral("log"));
    return link;
}

// Giving both is a usage problem; giving neither leaves off false and root empty.
std::optional<HistoryChoice> CCommandLine::History(QString* problem) const {
    HistoryChoice choice;
    choice.off = IsSet(QStringLiteral("no-history"));
    choice.root = Value(QStringLiteral("history"));
    if (choice.off && !choice.root.isEmpty()) {
        *problem = QStringLiteral("--history and --no-history exclude each other");
        return std::nullopt;
    }
    return choice;
}

// Each unindented synopsis line starts a new form, the first after "usage: " and later ones under
// it; an indented line continues under the arguments, 30 columns in for clock (7 for "usage: "
// plus 23 for "corvinasetup-cli clock ").
QString CCommandLine::UsageText() const {
    const QString name = QString::fromUtf8(m_spec.name);
    const QString form = QStringLiteral("%1 %2 ").arg(kTool, name);
    const QString continued(QStringLiteral("usage: ").size() + form.size(), QLatin1Char(' '));
    QString text;
    for (const QString& line : Lines(m_spec.synopsis)) {
        if (line.startsWith(QLatin1Char(' ')))
            text += continued + line.trimmed();
        else
            text += (text.isEmpty() ? QStringLiteral("usage: ") : QStringLiteral("       ")) +
                    form + line;
        text += QLatin1Char('\n');
    }
    return text;
}

// Returns the status given at construction, after the problem, the synopsis and a pointer to
// --help on stderr.
int CCommandLine::UsageError(const QString& problem) const {
    Say(problem);
    std::fputs(qPrintable(UsageText()), stderr);
    std::fprintf(stderr, "%s %s --help tells more.\n", qPrintable(kTool), m_spec.name);
    return m_usageStatus;
}

// The option column is the widest shown name plus 4, capped at 24: "--history DIR" (13) gives 17
// and descriptions wrapped to 62. Only a name wider than 20 hits the cap, and then it gets a line
// of its own above its description.
QString CCommandLine::HelpText() const {
    QString text = UsageText() + QLatin1Char('\n');
    for (const QString& line : Lines(m_spec.summary))
        text += line + QLatin1Char('\n');
    text += QStringLiteral("\noptions:\n");
    qsizetype column = 0;
    for (const OptionText& option : m_options)
        if (!option.hidden)
            column = std::max(column, option.names.size());
    column = std::min<qsizetype>(column + 4, 24);
    for (const OptionText& option : m_options) {
        if (option.hidden)
            continue;
        QString head = QStringLiteral("  ") + option.names;
        const QStringList lines = Wrapped(option.description, kHelpWidth - int(column));
        if (head.size() + 2 > column) {
            text += head + QLatin1Char('\n');
            head.clear();
        }
        for (const QString& line : lines) {
            text += head.leftJustified(column) + line + QLatin1Char('\n');
            head.clear();
        }
    }
    return text;
}

} // namespace corvina
