// File > Print, Print Preview and Export as PDF: the configuration report of
// what the forms show. The report itself is built and laid out by the report
// library; this unit adds the dialogs and the menu wiring.
#pragma once

#include "configreport.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QPrinter;
class QSettings;
class QWidget;

namespace corvina {

class CMainFrame;
class CTessarSetupDoc;

class CReportCommands : public QObject {
    Q_OBJECT
public:
    // Asks where the PDF goes, starting at suggested; empty when cancelled.
    using PathAsker = std::function<QString(QWidget* parent, const QString& suggested)>;
    // The printer that Print Setup chose, shared with it.
    using PrinterSource = std::function<QPrinter*()>;

    // settings: the per-user store of the recent-file list, where the folder
    // of the last export is kept (may be null: nothing is remembered).
    CReportCommands(CTessarSetupDoc& doc, CMainFrame& frame, QSettings* settings,
                    PrinterSource printer, QObject* parent = nullptr);

    // Enables File > Print, Print Preview and Export as PDF and connects them.
    void Connect();
    // Replaces the file dialog (tests).
    void SetPathAsker(PathAsker ask) { m_ask = std::move(ask); }

    // The report of the model after the visible form stored its controls, as
    // for Save; the title block names the document's title.
    // The report of the model once the visible form is stored; nothing when
    // the form refused a value (it has shown why).
    std::optional<ConfigReport> CurrentReport();

    void OnFilePrint();
    void OnFilePrintPreview();
    // Asks for a path in the remembered folder and writes the PDF there; a
    // failure shows a message. The folder is remembered after a success.
    bool OnFileExportPdf();
    bool ExportPdf(const QString& path);
    // Where the export dialog starts: the last export's folder, else the
    // document's folder, else the user's documents folder.
    QString PdfFolder() const;

private:
    CTessarSetupDoc& m_doc;
    CMainFrame& m_frame;
    QSettings* m_settings;
    PrinterSource m_printer;
    PathAsker m_ask;
};

} // namespace corvina
