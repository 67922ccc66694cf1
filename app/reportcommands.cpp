/*
 * Wires the frame's three report commands to handlers that build a configuration report from the
 * document after the visible form is stored. Print and preview paint the report on the printer the
 * PrinterSource returns. Export asks for a path through the replaceable PathAsker and writes a PDF
 * with SaveReport. After a successful export it keeps that folder under the setting
 * Report/PdfFolder.
 */
#include "reportcommands.h"

#include "mainfrm.h"
#include "messagebox.h"
#include "reportrender.h"
#include "shellresources.h"
#include "tessarsetupdoc.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSettings>
#include <QStandardPaths>

namespace corvina {

namespace {
const QString kFolderKey = QStringLiteral("Report/PdfFolder");
} // namespace

CReportCommands::CReportCommands(CTessarSetupDoc& doc, CMainFrame& frame, QSettings* settings,
                                 PrinterSource printer, QObject* parent)
    : QObject(parent), m_doc(doc), m_frame(frame), m_settings(settings),
      m_printer(std::move(printer)) {
    // The default asker is the standard save dialog filtered to PDF files; tests replace it with
    // SetPathAsker.
    m_ask = [](QWidget* parent, const QString& suggested) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Export as PDF"), suggested,
                                            QStringLiteral("PDF files (*.pdf)"));
    };
}

void CReportCommands::Connect() {
    auto on = [this](int command, auto handler) {
        // Only commands the frame knows are enabled and connected; a missing one is skipped
        // without notice.
        if (QAction* a = m_frame.CommandAction(command)) {
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, handler);
        }
    };
    on(ID_FILE_PRINT, [this] { OnFilePrint(); });
    on(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    on(ID_FILE_EXPORT_PDF, [this] { OnFileExportPdf(); });
}

std::optional<ConfigReport> CReportCommands::CurrentReport() {
    // A refused value leaves the form shown with its reason, and nothing is printed or written.
    if (!m_frame.StoreActiveView())
        return std::nullopt;
    return BuildConfigReport(m_doc.Config(), {m_doc.GetTitle(), QDateTime::currentDateTime()});
}

void CReportCommands::OnFilePrint() {
    const std::optional<ConfigReport> report = CurrentReport();
    if (!report)
        return;
    QPrinter* printer = m_printer();
    QPrintDialog dialog(printer, &m_frame);
    dialog.setWindowTitle(QStringLiteral("Print"));
    // Cancelling the print dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A PaintReport result of 0 is treated as a failure and reported to the user.
    if (PaintReport(*report, *printer) == 0)
        MessageBoxOk(&m_frame, AppName(), QStringLiteral("The report could not be printed."),
                     MessageIcon::Warning);
}

void CReportCommands::OnFilePrintPreview() {
    const std::optional<ConfigReport> stored = CurrentReport();
    if (!stored)
        return;
    const ConfigReport& report = *stored;
    QPrintPreviewDialog preview(m_printer(), &m_frame);
    preview.setWindowTitle(QStringLiteral("Print Preview"));
    // The lambda holds the report by reference. It stays valid because preview.exec() is modal and
    // the dialog is destroyed before stored leaves this scope. The slot may run more than once
    // while the preview is open.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [&report](QPrinter* printer) { PaintReport(report, *printer); });
    preview.exec();
}

QString CReportCommands::PdfFolder() const {
    const QString remembered = m_settings ? m_settings->value(kFolderKey).toString() : QString();
    // The remembered folder is used only while it still exists as a directory.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    if (!m_doc.GetPathName().isEmpty())
        return QFileInfo(m_doc.GetPathName()).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool CReportCommands::OnFileExportPdf() {
    // The form is stored before the file is asked for, so a refused value
    // is mended first.
    if (!m_frame.StoreActiveView())
        return false;
    const QString suggested =
        QDir(PdfFolder()).filePath(QFileInfo(m_doc.GetTitle()).completeBaseName() + ".pdf");
    QString path = m_ask(&m_frame, suggested);
    if (path.isEmpty())
        return false;
    // A name typed without a suffix gets .pdf added; a name with any other suffix is kept as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    // ExportPdf stores the form again through CurrentReport, so the file shows the form as it is
    // when the file is written.
    if (!ExportPdf(path))
        return false;
    // The folder is remembered only after a successful write.
    if (m_settings)
        m_settings->setValue(kFolderKey, QFileInfo(path).absolutePath());
    return true;
}

bool CReportCommands::ExportPdf(const QString& path) {
    const std::optional<ConfigReport> report = CurrentReport();
    if (!report)
        return false;
    QString error;
    if (!SaveReport(*report, path, ReportFormat::Pdf, &error)) {
        MessageBoxOk(&m_frame, AppName(), error, MessageIcon::Warning);
        return false;
    }
    m_frame.SetMessageText(
        QStringLiteral("The report was written to %1.").arg(QDir::toNativeSeparators(path)));
    return true;
}

} // namespace corvina
