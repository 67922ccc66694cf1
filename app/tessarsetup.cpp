#include "tessarsetup.h"

#include "aboutdlg.h"
#include "activity.h"
#include "clockcommands.h"
#include "findspeedcommand.h"
#include "historycommands.h"
#include "linkchoice.h"
#include "liveview.h"
#include "loggermenu.h"
#include "messagebox.h"
#include "networkportsdialog.h"
#include "porthotplug.h"
#include "portprobe.h"
#include "reportcommands.h"
#include "roundtripnotice.h"
#include "safetycommands.h"
#include "shellresources.h"
#include "windowplacement.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSettings>

namespace corvina {

namespace {
const QString kSettingsKey = QStringLiteral("Local AppWizard-Generated Applications");
} // namespace

bool ParseStartupArguments(const QStringList& arguments, StartupOptions* options, QString* error) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The COM port the link panel starts with."),
                                  QStringLiteral("COM<n>"));
    parser.addOption(port);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A configuration file to open."));
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        *error = QStringLiteral("Only one file can be opened.");
        return false;
    }
    options->file = files.value(0);
    options->port = parser.value(port);
    static const QRegularExpression portName(QStringLiteral("^COM[0-9]+$"));
    if (!options->port.isEmpty() && !portName.match(options->port).hasMatch()) {
        *error = QStringLiteral("--port expects a port name such as COM3, not \"%1\".")
                     .arg(options->port);
        return false;
    }
    return true;
}

CTessarSetupApp::CTessarSetupApp(LoggerConfig& cfg, QObject* parent)
    : QObject(parent), m_cfg(cfg), m_doc(cfg) {
    m_doc.SetPortProbe([](int port) { return ProbePort(port) == 1; });
    // The window never waits on a pipe or a device.
    m_doc.SetRegularFilesOnly(true);
}

CTessarSetupApp::~CTessarSetupApp() {
    if (m_settings) {
        m_recent.WriteList(*m_settings);
        SaveLinkChoice(*m_settings, m_cfg.Link);
    }
}

bool CTessarSetupApp::InitInstance(const StartupOptions& options) {
    const ShellResources& res = LoadShellResources();
    QCoreApplication::setOrganizationName(kSettingsKey);
    QCoreApplication::setApplicationName(res.appName);
    m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             kSettingsKey, res.appName);
    m_recent.ReadList(*m_settings);

    m_pMainWnd = std::make_unique<CMainFrame>(m_doc);
    m_pMainWnd->setWindowIcon(QIcon(QStringLiteral(":/bitmaps/128.png")));
    m_pMainWnd->SetCloseGuard([this] { return OnCloseMainWindow(); });
    m_pMainWnd->SetReplaceGuard([this] { return SaveModified(); });
    RestoreWindowPlacement(*m_settings, *m_pMainWnd);
    ConnectCommands();
    m_pMainWnd->SetRecentFiles(m_recent.Entries());

    // A file named on the command line is opened into a new document, so that
    // what the file does not name has its defaults and the forms all exist.
    if (!m_doc.OnNewDocument())
        return false;
    // The port of the last run, unless the command line names another.
    RestoreLinkChoice(*m_settings, m_cfg.Link);
    if (!options.port.isEmpty())
        m_cfg.Link.PortName = options.port;
    m_pMainWnd->InitialUpdateAllViews();
    m_pMainWnd->UpdateTitle();
    new CPortHotplug(m_doc, *m_pMainWnd, m_pMainWnd.get());
    if (!options.file.isEmpty() && !OpenDocumentFile(options.file))
        return false;
    m_pMainWnd->show();
    return true;
}

void CTessarSetupApp::ConnectCommands() {
    CMainFrame* f = m_pMainWnd.get();
    auto on = [this, f](int command, auto handler) {
        if (QAction* a = f->CommandAction(command))
            connect(a, &QAction::triggered, this, handler);
    };
    on(ID_FILE_NEW, [this] { OnFileNew(); });
    on(ID_FILE_OPEN, [this] { OnFileOpen(); });
    on(ID_FILE_MERGE_LINES, [this] { OnFileMergeLines(); });
    on(ID_FILE_SAVE, [this] { OnFileSave(); });
    on(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    on(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    on(ID_APP_ABOUT, [this] { OnAppAbout(); });
    connect(f, &CMainFrame::recentFileChosen, this,
            [this](const QString& path) { OpenDocumentFile(path); });
    // Print and Export as PDF share the printer Print Setup chose.
    auto* report = new CReportCommands(
        m_doc, *f, m_settings.get(),
        [this] {
            if (!m_printer)
                m_printer = std::make_unique<QPrinter>();
            return m_printer.get();
        },
        f);
    report->Connect();
    // Backups before Send and reset, verify after Send, Compare with Logger,
    // session logs.
    auto* safety = new CSafetyCommands(*f, m_settings.get(), f);
    safety->Connect();
    // Check Clock and Set Clock.
    auto* clock = new CClockCommands(*f, f, m_settings.get());
    clock->Connect();
    ConnectLoggerMenu(*f);
    // Logger > Network Ports...: the port lists follow the ports folder.
    if (QAction* a = f->CommandAction(ID_LOGGER_NETWORK_PORTS))
        connect(a, &QAction::triggered, this, [this, f] {
            CNetworkPortsDialog dialog(f);
            connect(&dialog, &CNetworkPortsDialog::portsChanged, f, [this, f] {
                // The probe uses the one port object; the ports-folder
                // watcher refreshes later when a task holds it.
                if (ActivityFlags.load() == 0 && m_doc.RefreshPortPresence())
                    f->RefreshPortLists();
            });
            dialog.exec();
        });
    (new CHistoryCommands(*this, m_settings.get(), f))->Connect();
    ConnectFindSpeed(*f);
}

QString CTessarSetupApp::FileFilter() const {
    const ShellResources& res = LoadShellResources();
    return res.DocumentField(3) + QStringLiteral(";;All Files (*)");
}

bool CTessarSetupApp::OnFileNew() {
    // The live view only listens: it may be stopped for a new configuration,
    // once the user agrees to lose the rows it shows.
    if (ActivityFlags.load() == kActivityLive) {
        QuestionRecord question;
        question.caption = AppName();
        question.text = LoadShellResources().Message(QStringLiteral("newStopsLive"));
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        question.defaultButton = QMessageBox::No;
        if (AskQuestion(m_pMainWnd.get(), question) != QMessageBox::Yes)
            return false;
        for (CView* view : m_pMainWnd->Views())
            if (auto* live = qobject_cast<CLiveView*>(view))
                live->OnStop();
    }
    if (ActivityFlags.load() != 0) {
        m_pMainWnd->SetMessageText(LoadShellResources().Message(QStringLiteral("newWhileBusy")));
        return false;
    }
    if (!SaveModified())
        return false;
    if (!m_doc.OnNewDocument())
        return false;
    m_pMainWnd->InitialUpdateAllViews();
    m_pMainWnd->UpdateTitle();
    return true;
}

void CTessarSetupApp::OnFileOpen() {
    const QString path = ChooseFile(FileDialogKind::Open, QString());
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

bool CTessarSetupApp::OpenDocumentFile(const QString& path) {
    // While the logger is worked on, the open is refused below; asking first
    // would be for nothing.
    if (ModelIsQuiet() && !SaveModified())
        return false;
    QString error;
    LoadReport report;
    if (!m_doc.OnOpenDocument(path, &error, &report)) {
        MessageBoxOk(m_pMainWnd.get(), AppName(), error, MessageIcon::Warning);
        if (!QFileInfo::exists(path)) {
            m_recent.Remove(path);
            m_pMainWnd->SetRecentFiles(m_recent.Entries());
        }
        return false;
    }
    AddToRecentFileList(path);
    m_pMainWnd->InitialUpdateAllViews();
    m_pMainWnd->UpdateTitle();
    const QStringList notes = LoadNotes(report);
    if (!notes.isEmpty())
        m_pMainWnd->SetMessageText(notes.join(QLatin1Char(' ')));
    return true;
}

bool CTessarSetupApp::OnFileMergeLines() {
    if (!m_pMainWnd->StoreActiveView())
        return false;
    const QString path = ChooseFile(FileDialogKind::Open, QString());
    return !path.isEmpty() && MergeLinesFromFile(path);
}

bool CTessarSetupApp::MergeLinesFromFile(const QString& path) {
    if (!m_pMainWnd->StoreActiveView())
        return false;
    QString error;
    LoadReport report;
    if (!m_doc.MergeLinesFromFile(path, &error, &report)) {
        MessageBoxOk(m_pMainWnd.get(), AppName(), error, MessageIcon::Warning);
        return false;
    }
    m_pMainWnd->InitialUpdateAllViews();
    m_pMainWnd->UpdateTitle();
    QStringList notes = LoadNotes(report);
    notes.prepend(QStringLiteral("The lines of %1 were merged.")
                      .arg(QDir::toNativeSeparators(QFileInfo(path).fileName())));
    m_pMainWnd->SetMessageText(notes.join(QLatin1Char(' ')));
    return true;
}

bool CTessarSetupApp::OnFileSave() {
    if (!m_pMainWnd->StoreActiveView())
        return false;
    if (m_doc.GetPathName().isEmpty())
        return OnFileSaveAs();
    return DoSave(m_doc.GetPathName());
}

// The extension is added before the question about replacing a file, so the
// question is about the file that will really be replaced: "site" asks about
// an existing "site.txt". No keeps the dialog going with the name typed.
bool CTessarSetupApp::OnFileSaveAs() {
    // A refused value is mended before a file name is asked for.
    if (!m_pMainWnd->StoreActiveView())
        return false;
    QString start = m_doc.GetPathName();
    for (;;) {
        QString path = ChooseFile(FileDialogKind::Save, start);
        if (path.isEmpty())
            return false;
        if (QFileInfo(path).suffix().isEmpty())
            path += LoadShellResources().DocumentField(4);
        if (QFileInfo::exists(path)) {
            QuestionRecord question;
            question.caption = QStringLiteral("Save As");
            question.text = LoadShellResources()
                                .Message(QStringLiteral("replaceFile"))
                                .arg(QDir::toNativeSeparators(path));
            question.buttons = QMessageBox::Yes | QMessageBox::No;
            question.defaultButton = QMessageBox::No;
            if (AskQuestion(m_pMainWnd.get(), question) != QMessageBox::Yes) {
                start = path;
                continue;
            }
        }
        return DoSave(path);
    }
}

QString CTessarSetupApp::ChooseFile(FileDialogKind kind, const QString& start) {
    if (m_chooseFile)
        return m_chooseFile(kind, start);
    // The toolkit's own dialog, so that the replace question above is the only
    // one and comes after the extension is added.
    const bool save = kind == FileDialogKind::Save;
    QFileDialog dialog(m_pMainWnd.get(), save ? QStringLiteral("Save As") : QStringLiteral("Open"),
                       start, FileFilter());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!start.isEmpty())
        dialog.selectFile(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool CTessarSetupApp::SaveModified() {
    // A value the form refuses is mended before anything is replaced or the
    // program ends: the action that asked stops.
    if (!m_pMainWnd->StoreActiveView())
        return false;
    m_pMainWnd->UpdateTitle();
    if (!m_pMainWnd->IsModified())
        return true;
    QuestionRecord question;
    question.caption = AppName();
    question.text =
        LoadShellResources().Message(QStringLiteral("saveChanges")).arg(m_doc.GetTitle());
    question.buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    question.defaultButton = QMessageBox::Save;
    switch (AskQuestion(m_pMainWnd.get(), question)) {
    case QMessageBox::Save:
        return OnFileSave();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

bool CTessarSetupApp::QueryClose() {
    return m_pMainWnd->QueryStopTask() && SaveModified();
}

bool CTessarSetupApp::OnCloseMainWindow() {
    if (!QueryClose())
        return false;
    SaveWindowPlacement(*m_settings, *m_pMainWnd);
    SaveLinkChoice(*m_settings, m_cfg.Link);
    m_settings->sync();
    return true;
}

bool CTessarSetupApp::DoSave(const QString& path) {
    QString error;
    if (!m_doc.OnSaveDocument(path, &error)) {
        // No text: the form refused a value and has said so itself.
        if (error.isEmpty())
            return false;
        // A value that would not read back: shown where it is typed.
        if (const auto problem = CheckRoundTrip(m_cfg); problem && ModelIsQuiet()) {
            ShowRoundTripProblem(*m_pMainWnd, *problem,
                                 QStringLiteral("%1 was not saved.").arg(path));
            return false;
        }
        MessageBoxOk(m_pMainWnd.get(), AppName(), error, MessageIcon::Warning);
        return false;
    }
    AddToRecentFileList(path);
    m_pMainWnd->UpdateTitle();
    return true;
}

void CTessarSetupApp::AddToRecentFileList(const QString& path) {
    m_recent.Add(path);
    if (m_settings)
        m_recent.WriteList(*m_settings);
    m_pMainWnd->SetRecentFiles(m_recent.Entries());
}

void CTessarSetupApp::OnFilePrintSetup() {
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    QPrintDialog dialog(m_printer.get(), m_pMainWnd.get());
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.exec();
}

void CTessarSetupApp::OnAppAbout() {
    CAboutDlg dialog(m_pMainWnd.get());
    dialog.exec();
}

} // namespace corvina
