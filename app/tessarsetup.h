// The application: start-up, the file commands, the recent-file list and the
// About box. One document and one main frame live for the whole run.
#pragma once

#include "mainfrm.h"
#include "recentfilelist.h"
#include "tessarsetupdoc.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPrinter;
class QSettings;

namespace corvina {

struct StartupOptions {
    QString file; // a configuration file to open
    QString port; // "COM<n>": the port the link panel starts with
};

// Reads the program's arguments (the first is the program itself). Returns
// false with *error for an argument it does not understand.
bool ParseStartupArguments(const QStringList& arguments, StartupOptions* options, QString* error);

class CTessarSetupApp : public QObject {
    Q_OBJECT
public:
    explicit CTessarSetupApp(LoggerConfig& cfg = theConfig, QObject* parent = nullptr);
    ~CTessarSetupApp() override;

    // Start-up: settings, the recent-file list, the document and its frame, a new
    // document (then the named file, if any), and the window shown. False ends
    // the program.
    bool InitInstance(const StartupOptions& options);

    CTessarSetupDoc& Document() { return m_doc; }
    CMainFrame* MainFrame() const { return m_pMainWnd.get(); }
    const CRecentFileList& RecentFiles() const { return m_recent; }

    // File New. While any task runs it is refused with the reason in the
    // status bar; unsaved changes are asked about first (SaveModified).
    bool OnFileNew();
    // File Open through the file dialog.
    void OnFileOpen();
    // Opens path into the model (File Open, a recent file, the command line);
    // unsaved changes are asked about first. A failure shows a message and
    // changes nothing.
    bool OpenDocumentFile(const QString& path);
    // File > Merge Lines From File: the chosen file's lines are read on top
    // of what the forms show (the visible form stored first); the document
    // keeps its name and counts as changed. A failure shows a message and
    // changes nothing.
    bool OnFileMergeLines();
    bool MergeLinesFromFile(const QString& path);
    // File Save: to the document's file, or Save As for a new document.
    bool OnFileSave();
    // Asks for a file name (".txt" is added to a name without extension) and
    // whether an existing file of the final name is to be replaced.
    bool OnFileSaveAs();
    // Before the configuration is replaced or the program ends: stores the
    // visible form (false at once when it refuses a value) and, when there are
    // unsaved changes, asks "Save changes to <title>?". Save saves (Save As for a new document) and
    // answers whether that worked; Discard answers true; Cancel false.
    bool SaveModified();
    // Before the main window closes: a running retrieve, send or reset is
    // stopped only when the user agrees, then SaveModified.
    bool QueryClose();
    // The main window's close guard: QueryClose, and when the window may
    // close, its placement is kept for the next run.
    bool OnCloseMainWindow();

    // The file dialogs. A chooser returns the file name picked, or "" when
    // the dialog was cancelled; tests replace it.
    enum class FileDialogKind { Open, Save };
    using FileChooser = std::function<QString(FileDialogKind kind, const QString& start)>;
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // Saves to path; refused while a retrieve, send or reset runs (the file on
    // disk stays as it was) and on any write failure, with a message.
    bool DoSave(const QString& path);
    void OnFilePrintSetup();
    void OnAppAbout();

private:
    void ConnectCommands();
    void AddToRecentFileList(const QString& path);
    QString FileFilter() const;
    QString ChooseFile(FileDialogKind kind, const QString& start);
    FileChooser m_chooseFile;

    LoggerConfig& m_cfg;
    CTessarSetupDoc m_doc;
    std::unique_ptr<QSettings> m_settings;
    CRecentFileList m_recent{4};
    std::unique_ptr<CMainFrame> m_pMainWnd;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace corvina
