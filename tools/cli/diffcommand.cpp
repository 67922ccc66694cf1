/*
 * Runs the diff command in one of two forms, chosen by whether any link or history option was
 * given. The first form compares two files field by field. The second compares one file with the
 * configuration a Compare job reads from the logger. Both forms end in PrintDifferences and exit
 * as diff(1) does. The parser is built with kDiffTrouble, so usage errors also exit 2.
 */
#include "diffcommand.h"

#include "cliconsole.h"
#include "configcompare.h"
#include "jsonoutput.h"
#include "jsonreports.h"
#include "loggercommand.h"
#include "tessarsetupdoc.h"

#include <cstdio>

namespace corvina {

namespace {

// first and second label the two sides; in the logger form the second label is the port's name.
void PrintDifferences(const ConfigComparison& comparison, const QString& first,
                      const QString& second, bool json, bool showSecrets) {
    if (json)
        PrintJson(DiffJson(comparison, first, second, showSecrets));
    else
        for (const FieldDifference& d : comparison.differences)
            std::printf("%s\n", qPrintable(DifferenceLine(d, showSecrets)));
}

// With a port: any option of the logger's link or of the history.
bool WithLogger(const CCommandLine& line) {
    // Any one of these being set selects the logger form, even when --port itself is absent.
    for (const char* name : {"port", "speed", "log", "history", "no-history"})
        if (line.IsSet(QString::fromLatin1(name)))
            return true;
    return false;
}

} // namespace

const CommandSpec kDiffCommand = {
    "diff",
    "A.txt B.txt [--show-secrets] [--json]\n"
    "A.txt --port COMn [--speed BPS] [--show-secrets] [--json]",
    "list the fields a send would write differently, one per line:\n"
    "AIN12 RANGE: \"625\" -> \"1250\" (A's value first); the second form\n"
    "compares A with the logger's configuration, read as retrieve does.\n"
    "Exits 0 when there is no difference, 1 when there are, 2 on trouble.\n"
    "The SIM PIN and the passwords are shown as \"\u2022\u2022\u2022\u2022\" unless\n"
    "--show-secrets is given (also for send --verify)\n"};

int Diff(const QStringList& args) {
    CCommandLine line(kDiffCommand, kDiffTrouble);
    AddLoggerOptions(line, kShowSecretsFlag);
    line.AddFlag(QStringLiteral("json"),
                 QStringLiteral("print the differences as one JSON document"));
    if (const auto done = line.Parse(args))
        return *done;
    const bool showSecrets = line.IsSet(QStringLiteral("show-secrets"));
    const bool json = line.IsSet(QStringLiteral("json"));
    const QStringList files = line.Positional();
    // The file-only form compares two fresh configurations, each loaded through its own document.
    if (!WithLogger(line)) {
        if (files.size() != 2)
            return line.UsageError(
                QStringLiteral("diff takes two files, or one file and --port COMn"));
        LoggerConfig first;
        LoggerConfig second;
        CTessarSetupDoc firstDoc(first);
        CTessarSetupDoc secondDoc(second);
        // The second file is only opened when the first one opened.
        if (!OpenInput(firstDoc, files[0]) || !OpenInput(secondDoc, files[1]))
            return kDiffTrouble;
        const ConfigComparison comparison = CompareConfigs(first, second);
        PrintDifferences(comparison, files[0], files[1], json, showSecrets);
        return comparison.Same() ? kDiffSame : kDiffDifferent;
    }
    if (files.size() != 1)
        return line.UsageError(QStringLiteral("diff takes exactly one file"));
    LoggerOptions options;
    // A value here means the command is already done, with kDiffTrouble as the failure status
    // passed in.
    if (const auto done = ReadLoggerOptions(line, options, kDiffTrouble))
        return *done;
    LoggerConfig file;
    CTessarSetupDoc doc(file);
    if (!OpenInput(doc, files[0]))
        return kDiffTrouble;
    const JobOutcome outcome = RunJob(LoggerJob(JobKind::Compare, file, options), options);
    // A job outcome without a comparison is trouble, never reported as "same" or "different".
    if (!outcome.comparison)
        return kDiffTrouble;
    const ConfigComparison& comparison = *outcome.comparison;
    ReportNotReported(comparison);
    PrintDifferences(comparison, files[0], options.link.port, json, showSecrets);
    return comparison.Same() ? kDiffSame : kDiffDifferent;
}

} // namespace corvina
