// How each command of corvinasetup-cli reads its arguments: one
// QCommandLineParser per command, the command's --help, usage errors that
// name the problem and show the command's synopsis, and one reading of the
// options several commands share (--port, --speed, --log, --history,
// --no-history).
#pragma once

#include "exitcodes.h"
#include "historycommand.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvina {

// What a command is, for its --help and for the tool's usage.
struct CommandSpec {
    const char* name;
    // What follows "corvinasetup-cli NAME" in a usage line. Each line is one
    // form of the command; a line that begins with a space continues the
    // form before it.
    const char* synopsis;
    // What the command does, in lines of at most 60 characters.
    const char* summary;
};

// The command's forms as the tool's usage lists them: "  NAME SYNOPSIS",
// continuations and the summary indented below.
QString CommandUsageEntry(const CommandSpec& entry);

// Prints "corvinasetup-cli: TEXT" on standard error.
void Say(const QString& text);

// The link a logger command talks over, checked: the port as the program
// names it (COM1 to COM255; a network URL becomes one of this run's ports)
// and the PC's bit rate.
struct LinkArguments {
    QString port;
    QString speed = QStringLiteral("115200");
    QString logFile; // empty: no session log
};

class CCommandLine {
public:
    // usageStatus: what a usage error exits with (diff: 2, as diff(1)).
    explicit CCommandLine(const CommandSpec& entry, int usageStatus = kExitUsage);

    // --NAME without a value. A hidden flag is taken but not shown in --help.
    void AddFlag(const QString& name, const QString& description, bool hidden = false);
    // --NAME VALUE. missing: the usage error when the value is not there;
    // rejectEmpty also refuses an empty value with it.
    void AddValue(const QString& name, const QString& valueName, const QString& description,
                  const QString& missing = {}, bool rejectEmpty = false);

    // --port COMn, and --speed BPS and --log FILE where asked for; Link()
    // reads them.
    enum LinkOptions : unsigned { kSpeed = 1, kLog = 2 };
    void AddLinkOptions(unsigned which = kSpeed | kLog);
    // --history DIR and --no-history; History() reads them.
    void AddHistoryOptions();

    // Parses args, the words after the command's name. A value when the
    // command is done already: 0 after --help was printed on standard
    // output, the usage status after a usage error on standard error.
    std::optional<int> Parse(const QStringList& args);

    // Whether the command takes --name at all.
    bool Takes(const QString& name) const;
    // An option the command does not take is never set and has no value.
    bool IsSet(const QString& name) const;
    QString Value(const QString& name) const;
    QStringList Positional() const;

    // --port (required), --speed and --log checked as every logger command
    // checks them. Nothing, with the reason in *problem, when one is wrong.
    std::optional<LinkArguments> Link(QString* problem) const;
    // --history DIR or --no-history (not both). Nothing after a reason.
    std::optional<HistoryChoice> History(QString* problem) const;

    // Prints the problem and the command's synopsis on standard error and
    // returns the usage status.
    int UsageError(const QString& problem) const;

    // The command's --help: synopsis, summary, options.
    QString HelpText() const;

private:
    struct OptionText {
        QString names;
        QString description;
        QString missing;
        bool rejectEmpty = false;
        bool hidden = false;
        QString name;
        bool valued = false;
    };
    void Add(const QCommandLineOption& option, OptionText text);
    QString ProblemOfFailedParse(const QStringList& args) const;
    QString UsageText() const;

    const CommandSpec& m_spec;
    int m_usageStatus;
    QCommandLineParser m_parser;
    std::vector<OptionText> m_options;
};

} // namespace corvina
