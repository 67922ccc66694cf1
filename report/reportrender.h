// The forms of a ConfigReport: HTML, Markdown and pages (PDF or printer).
//
// The page renderer uses Qt's text layout, so it needs a QGuiApplication
// (the offscreen platform is enough). HTML and Markdown need none.
#pragma once

#include "configreport.h"

#include <QString>

#include <optional>

class QIODevice;
class QPagedPaintDevice;

namespace corvina {

enum class ReportFormat { Pdf, Html, Markdown };

// The format a file name asks for by its extension (".pdf", ".html", ".md",
// in any case); nothing for another extension.
std::optional<ReportFormat> ReportFormatForPath(const QString& path);

// A whole HTML page (UTF-8), also the source of the page layout.
QString ReportToHtml(const ConfigReport& report);
QString ReportToMarkdown(const ConfigReport& report);

// Lays the report out on the device's pages, each with the running head above
// and "Page n of m" below. The device's page size and margins are used as they
// are set. Returns the number of pages; 0 when the device could not be painted.
int PaintReport(const ConfigReport& report, QPagedPaintDevice& device);

// The report as an A4 PDF written to out.
bool WriteReportPdf(const ConfigReport& report, QIODevice& out);

// Writes the report to path in the given format through QSaveFile, so that an
// existing file is replaced only by a complete new one. False with a message
// in *error when the file could not be written.
bool SaveReport(const ConfigReport& report, const QString& path, ReportFormat format,
                QString* error = nullptr);

} // namespace corvina
