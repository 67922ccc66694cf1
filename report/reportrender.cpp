/*
 * Renders a ConfigReport three ways: as an HTML page, as Markdown, and as PDF pages. The PDF path
 * reuses the HTML: PaintReport lays it out in a QTextDocument sized to the page body and paints
 * one slice of it per page, with a running header and a page-number footer. SaveReport picks the
 * renderer by format, builds every byte in memory, and only then hands them to WriteFileSafely. A
 * failed save therefore never leaves a partial report in place of an earlier one.
 * ReportFormatForPath maps a file's extension to a format.
 */
#include "reportrender.h"

#include "safewrite.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace corvina {

namespace {

// The style of the HTML page. The page layout understands a subset of CSS;
// what it ignores (the web fonts' fallbacks) does no harm there.
const char* const kStyle = R"(
body { font-family: 'DejaVu Sans', sans-serif; font-size: 9pt; color: #000; }
h1 { font-size: 17pt; font-weight: bold; margin-top: 0px; margin-bottom: 8px; }
h2 { font-size: 12.5pt; font-weight: bold; margin-top: 18px; margin-bottom: 6px; color: #1f3a5f; }
h3 { font-size: 10pt; font-weight: bold; margin-top: 10px; margin-bottom: 4px; }
table { border-collapse: collapse; margin-bottom: 4px; }
th { background-color: #dde5ee; text-align: left; font-weight: bold; }
th, td { border: 1px solid #8a99aa; padding: 3px 6px; }
td.num, th.num { text-align: right; }
table.facts td { border: none; padding: 2px 24px 2px 0px; }
p.empty { font-style: italic; color: #444; margin-top: 0px; margin-bottom: 4px; }
)";

QString Esc(const QString& text) {
    // Every text from the report passes through this, so a '<' or '&' in a name or value shows as
    // itself instead of becoming markup.
    return text.toHtmlEscaped();
}

void HtmlTable(QString& h, const ReportTable& t) {
    if (!t.caption.isEmpty())
        h += QStringLiteral("<h3>%1</h3>\n").arg(Esc(t.caption));
    // A table without rows becomes the italic emptyText paragraph, with no header row.
    if (t.rows.empty()) {
        h += QStringLiteral("<p class=\"empty\">%1</p>\n").arg(Esc(t.emptyText));
        return;
    }
    // The attributes say again what the style says, for the page layout.
    // Channel tables take the page's width; a list of settings only its own.
    h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\"%1>\n<thead><tr>")
             .arg(t.columns.size() > 2 ? QStringLiteral(" width=\"100%\"") : QString());
    // Numeric columns are right-aligned twice, by class for the browser and by align for the page
    // layout.
    for (const ReportColumn& c : t.columns)
        h += QStringLiteral("<th%1>%2</th>")
                 .arg(c.numeric ? QStringLiteral(" class=\"num\" align=\"right\"") : QString(),
                      Esc(c.title));
    h += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const QStringList& row : t.rows) {
        h += QStringLiteral("<tr>");
        // Loops over the columns, not the row's cells. row.value returns an empty string past a
        // row's end, so a short row still fills every column, and extra cells are dropped.
        for (size_t i = 0; i < t.columns.size(); ++i)
            h += QStringLiteral("<td%1>%2</td>")
                     .arg(t.columns[i].numeric ? QStringLiteral(" class=\"num\" align=\"right\"")
                                               : QString(),
                          Esc(row.value(int(i))));
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</tbody></table>\n");
}

QString MdCell(QString text) {
    // Backslashes are escaped first, so the ones added for '|' are not doubled: "a|b" becomes
    // "a\|b".
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'|', QStringLiteral("\\|"));
    // Line breaks become spaces because a Markdown table row must stay on one line.
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

void MdTable(QString& m, const ReportTable& t) {
    if (!t.caption.isEmpty())
        m += QStringLiteral("### %1\n\n").arg(MdCell(t.caption));
    if (t.rows.empty()) {
        // The underscores italicise the empty text.
        m += QStringLiteral("_%1_\n\n").arg(MdCell(t.emptyText));
        return;
    }
    QStringList head, rule;
    for (const ReportColumn& c : t.columns) {
        head << MdCell(c.title);
        // "---:" right-aligns a numeric column.
        rule << (c.numeric ? QStringLiteral("---:") : QStringLiteral("---"));
    }
    // For Setting and Value this writes "| Setting | Value |" and then "|---|---|".
    m += QStringLiteral("| %1 |\n|%2|\n").arg(head.join(QStringLiteral(" | ")), rule.join(u'|'));
    for (const QStringList& row : t.rows) {
        QStringList cells;
        for (size_t i = 0; i < t.columns.size(); ++i)
            cells << MdCell(row.value(int(i)));
        m += QStringLiteral("| %1 |\n").arg(cells.join(QStringLiteral(" | ")));
    }
    m += u'\n';
}

QFont ReportFont(qreal points) {
    // The same family the style names, so the page layout and the painted header and footer match.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    // Ligatures ("fi", "fl") would reach the PDF as single glyphs that text
    // extraction and search do not read as the two letters. Latin text needs
    // no shaping, and without it there are no ligatures.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace

std::optional<ReportFormat> ReportFormatForPath(const QString& path) {
    // Only the last extension counts, in any case: "report.PDF" gives Pdf, while "a.htm" or
    // "a.html.bak" gives nothing.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"pdf")
        return ReportFormat::Pdf;
    if (ext == u"html")
        return ReportFormat::Html;
    if (ext == u"md")
        return ReportFormat::Markdown;
    return std::nullopt;
}

QString ReportToHtml(const ConfigReport& r) {
    QString h;
    // The running head becomes the HTML page's title.
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>%1</title>\n"
                        "<style>%2</style>\n</head><body>\n")
             .arg(Esc(r.runningHead), QString::fromLatin1(kStyle));
    h += QStringLiteral("<h1>%1</h1>\n<table class=\"facts\" cellpadding=\"2\">\n")
             .arg(Esc(r.title));
    for (const auto& [label, value] : r.facts)
        h += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>\n").arg(Esc(label), Esc(value));
    h += QStringLiteral("</table>\n");
    for (const ReportSection& s : r.sections) {
        h += QStringLiteral("<h2>%1</h2>\n").arg(Esc(s.heading));
        for (const ReportTable& t : s.tables)
            HtmlTable(h, t);
    }
    h += QStringLiteral("</body></html>\n");
    return h;
}

QString ReportToMarkdown(const ConfigReport& r) {
    QString m = QStringLiteral("# %1\n\n").arg(MdCell(r.title));
    for (const auto& [label, value] : r.facts)
        m += QStringLiteral("- **%1:** %2\n").arg(MdCell(label), MdCell(value));
    m += u'\n';
    for (const ReportSection& s : r.sections) {
        m += QStringLiteral("## %1\n\n").arg(MdCell(s.heading));
        for (const ReportTable& t : s.tables)
            MdTable(m, t);
    }
    return m;
}

int PaintReport(const ConfigReport& r, QPagedPaintDevice& device) {
    QTextDocument doc;
    // Set before setHtml, so the text is measured in the device's units, the same units as the
    // page size set below.
    doc.documentLayout()->setPaintDevice(&device);
    doc.setDefaultFont(ReportFont(9));
    doc.setHtml(ReportToHtml(r));

    // Device pixels: the painter's origin is the top left of the printable area.
    const qreal dpi = device.logicalDpiY();
    // Pixels per millimetre: at 300 dpi this is about 11.81, so each 9 mm band is about 106
    // pixels.
    const qreal mm = dpi / 25.4;
    const QRectF area(0, 0, device.width(), device.height());
    const qreal headH = 9 * mm, footH = 9 * mm;
    const QRectF body(0, headH, area.width(), area.height() - headH - footH);
    // Page size equals the body, and the margin is 0 because the device already applies the page
    // margins. pageCount must be read after both are set.
    doc.setPageSize(body.size());
    doc.setDocumentMargin(0);
    const int pages = doc.pageCount();

    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    QFont small = ReportFont(7.5);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        painter.setFont(small);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        // Header text sits on the band's bottom 2.5 mm above the body; its rule is 1.5 mm above
        // the body, between the text and the body.
        const QRectF head(0, 0, area.width(), headH - 2.5 * mm);
        painter.drawText(head, Qt::AlignLeft | Qt::AlignBottom, r.runningHead);
        painter.drawText(head, Qt::AlignRight | Qt::AlignBottom, r.printed);
        painter.setPen(QPen(QColor(0x1f, 0x3a, 0x5f), 0.25 * mm));
        painter.drawLine(QPointF(0, headH - 1.5 * mm), QPointF(area.width(), headH - 1.5 * mm));
        const qreal footTop = area.height() - footH;
        painter.drawLine(QPointF(0, footTop + 1.5 * mm), QPointF(area.width(), footTop + 1.5 * mm));
        painter.setPen(QColor(0x33, 0x33, 0x33));
        const QRectF foot(0, footTop + 2.5 * mm, area.width(), footH - 2.5 * mm);
        painter.drawText(foot, Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("CorvinaSetup"));

        painter.save();
        // Shifts the document so that its slice from page × height down to one page further starts
        // at the body's top. With a body 1000 pixels high, page index 1 draws document y 1000 at
        // headH.
        painter.translate(body.left(), body.top() - page * body.height());
        const QRectF clip(0, page * body.height(), body.width(), body.height());
        // The clip keeps lines from neighbouring slices out of the header and footer bands.
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = clip;
        // Text is painted black whatever the application's palette.
        ctx.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter, ctx);
        painter.restore();
    }
    painter.end();
    return pages;
}

bool WriteReportPdf(const ConfigReport& r, QIODevice& out) {
    QPdfWriter writer(&out);
    writer.setResolution(300);
    // A4 portrait with margins of 18 mm left, 12 mm top, 15 mm right and 12 mm bottom.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(18, 12, 15, 12), QPageLayout::Millimeter));
    writer.setTitle(r.runningHead);
    writer.setCreator(QStringLiteral("CorvinaSetup"));
    // Succeeds when at least one page was painted.
    return PaintReport(r, writer) > 0;
}

bool SaveReport(const ConfigReport& r, const QString& path, ReportFormat format, QString* error) {
    auto fail = [&](const QString& why) {
        // Every failure message names the path, followed by the reason.
        if (error)
            *error = QStringLiteral("Cannot write the report %1: %2").arg(path, why);
        return false;
    };
    QByteArray bytes;
    switch (format) {
    case ReportFormat::Pdf: {
        // The PDF is made in memory first: the writer does not say when a
        // device refuses its bytes.
        QBuffer buffer(&bytes);
        // The buffer writes into bytes, which WriteFileSafely then receives whole.
        buffer.open(QIODevice::WriteOnly);
        if (!WriteReportPdf(r, buffer))
            return fail(QStringLiteral("the pages could not be laid out"));
        break;
    }
    case ReportFormat::Html:
        bytes = ReportToHtml(r).toUtf8();
        break;
    case ReportFormat::Markdown:
        bytes = ReportToMarkdown(r).toUtf8();
        break;
    }
    QString reason;
    // Default options: an existing report is replaced, keeping its rights, and reason holds the
    // system's text for any failure.
    if (!WriteFileSafely(path, bytes, {}, &reason))
        return fail(reason);
    return true;
}

} // namespace corvina
