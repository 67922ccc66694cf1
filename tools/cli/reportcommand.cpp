/*
 * Writes the configuration report of a file. The options settle the format first, so a usage error
 * never costs a read. The file is then read into a LoggerConfig through CTessarSetupDoc, and
 * BuildConfigReport turns it into a report stamped with the document's title and the current time.
 * The report is either printed as HTML or Markdown, or saved by SaveReport.
 */
#include "reportcommand.h"

#include "cliconsole.h"
#include "configreport.h"
#include "reportrender.h"
#include "tessarsetupdoc.h"

#include <QDateTime>

#include <optional>

namespace corvina {

const CommandSpec kReportCommand = {"report", "FILE OUT [--format md|html]",
                                    "write the configuration report of FILE as OUT: PDF, HTML or\n"
                                    "Markdown, chosen by OUT's extension (.pdf, .html, .md) or by\n"
                                    "--format; OUT - writes HTML or Markdown to standard output\n"};

int Report(const QStringList& args) {
    CCommandLine line(kReportCommand);
    // One text serves both as the option's own error and as the usage error for a value other than
    // md or html, so the two stay alike.
    const QString takesMdOrHtml = QStringLiteral("--format takes md or html");
    line.AddValue(QStringLiteral("format"), QStringLiteral("md|html"),
                  QStringLiteral("write Markdown or HTML whatever OUT's extension"), takesMdOrHtml);
    if (const auto done = line.Parse(args))
        return *done;
    std::optional<ReportFormat> format;
    if (line.IsSet(QStringLiteral("format"))) {
        const QString name = line.Value(QStringLiteral("format"));
        if (name == QLatin1String("md"))
            format = ReportFormat::Markdown;
        else if (name == QLatin1String("html"))
            format = ReportFormat::Html;
        else
            return line.UsageError(takesMdOrHtml);
    }
    const QStringList files = line.Positional();
    if (files.size() != 2)
        return line.UsageError(QStringLiteral("report takes FILE and OUT"));
    // Standard output has no extension to go by, so '-' needs --format. Otherwise --format wins
    // over the extension: OUT report.pdf with --format md writes Markdown into report.pdf.
    const bool toStandardOutput = files[1] == QLatin1String("-");
    if (toStandardOutput && !format)
        return line.UsageError(QStringLiteral("report to '-' needs --format md or --format html"));
    if (!format)
        format = ReportFormatForPath(files[1]);
    if (!format)
        return line.UsageError(
            QStringLiteral("'%1': the report is written as .pdf, .html or .md").arg(files[1]));
    LoggerConfig cfg;
    CTessarSetupDoc doc(cfg);
    if (!OpenInput(doc, files[0]))
        return kExitNoInput;
    const ConfigReport report =
        BuildConfigReport(cfg, {doc.GetTitle(), QDateTime::currentDateTime()});
    if (toStandardOutput)
        return WriteToStandardOutput(*format == ReportFormat::Html
                                         ? ReportToHtml(report).toUtf8()
                                         : ReportToMarkdown(report).toUtf8());
    QString error;
    if (!SaveReport(report, files[1], *format, &error)) {
        Say(error);
        return kExitCantCreate;
    }
    return kExitOk;
}

} // namespace corvina
