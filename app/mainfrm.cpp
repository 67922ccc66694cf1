#include "mainfrm.h"

#include "analogview.h"
#include "digitalview.h"
#include "ewsview.h"
#include "formtable.h"
#include "internalview.h"
#include "linkpanel.h"
#include "liveview.h"
#include "lockkeys.h"
#include "messagebox.h"
#include "modemview.h"
#include "outputview.h"
#include "portdescription.h"
#include "serialview.h"
#include "shellresources.h"
#include "systemview.h"
#include "windowmessage.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtDebug>

namespace corvina {

namespace {
constexpr int AFX_IDW_TOOLBAR = 0xE800;
constexpr int AFX_IDW_STATUS_BAR = 0xE801;
} // namespace

CView* CreateFormView(int nView, CFormHost* host, QWidget* parent) {
    switch (nView) {
    case 1:
        return new CAnalogView(host, parent);
    case 2:
        return new CDigitalView(host, parent);
    case 3:
        return new CSerialView(host, parent);
    case 4:
        return new CInternalView(host, parent);
    case 5:
        return new COutputView(host, parent);
    case 6:
        return new CEwsView(host, parent);
    case 7:
        return new CSystemView(host, parent);
    case 8:
        return new CModemView(host, parent);
    case 9:
        return new CLiveView(host, parent);
    default:
        return nullptr;
    }
}

QString RecentFileMenuText(int n, const QString& path, const QFontMetrics& metrics) {
    const QString shown = metrics.elidedText(QDir::toNativeSeparators(path), Qt::ElideMiddle,
                                             metrics.averageCharWidth() * kRecentFileChars);
    QString escaped = shown;
    escaped.replace(u'&', QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(n).arg(escaped);
}

CMainFrame::CMainFrame(CTessarSetupDoc& doc, QWidget* parent) : QMainWindow(parent), m_doc(doc) {
    resize(1024, 600);
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    m_paneHost = new QStackedWidget(this);
    setCentralWidget(m_paneHost);
    // The first form is the frame's main pane from the start.
    auto* analog = CreateFormView(kAnalogForm, this, m_paneHost);
    AddView(analog, kAnalogForm);
    m_paneHost->setCurrentWidget(analog);
    CheckActiveFormButton();
    m_doc.SetViews(this);
    SetMainWindow(this);
    UpdateTitle();
    ConnectTaskRunner();
}

// The tasks work on a copy of the model and report back through the runner's
// signals, which arrive here on the user-interface thread.
void CMainFrame::ConnectTaskRunner() {
    m_tasks.SetLauncher([this](LoggerTaskKind task, CPortLease lease) {
        JobSettings job;
        job.kind = task == LoggerTaskKind::Send      ? JobKind::Send
                   : task == LoggerTaskKind::Default ? JobKind::Reset
                                                     : JobKind::Retrieve;
        job.config = Config();
        m_runner.Start(std::move(job), std::move(lease));
    });
    connect(&m_runner, &CJobRunner::progress, this,
            [this](int percent) { OnTaskProgress(percent); });
    connect(&m_runner, &CJobRunner::errorMessage, this,
            [](const QString& caption, const QString& text) {
                MessageBoxOk(nullptr, caption, text, MessageIcon::Error);
            });
    connect(&m_runner, &CJobRunner::finished, this, [this](const JobOutcome& outcome) {
        // A compare reads into a configuration of its own.
        if (outcome.task.ran && outcome.kind != JobKind::Compare)
            ApplyTaskOutcome(Config(), outcome.taskOutcome);
        // Every job ends with the bar at 0, a failed one too.
        OnTaskProgress(0);
        UpdateTitle();
    });
    connect(&m_runner, &CJobRunner::refreshRequested, this,
            [] { PostMainWindowMessage(WM_REFRESH_VIEWS); });
    m_busy = new CBusyState(*this, m_runner);
}

CMainFrame::~CMainFrame() {
    SetMainWindow(nullptr);
    m_doc.SetViews(nullptr);
}

void CMainFrame::AddView(CView* view, int id) {
    view->SetDlgCtrlID(id);
    m_paneHost->addWidget(view);
    m_views.push_back(view);
    WatchUserEdits(view);
}

// Forms hold no data: an edit reaches the model only when the form is stored.
// The title shows it at once all the same, from the signals that only the
// user's own input raises.
//
// The port, the bit rate and "Set System Time" are the PC's choice, not part
// of the configuration: changing them is no edit of the document.
void CMainFrame::WatchUserEdits(CView* view) {
    QList<QWidget*> pcSide;
    if (auto* form = qobject_cast<CConfigFormView*>(view))
        pcSide = {form->GetDlgItem(IDC_PORT), form->GetDlgItem(IDC_SPEED),
                  form->GetDlgItem(form->LinkIds().setTime)};
    auto isPcSide = [&pcSide](QWidget* w) {
        for (QWidget* p = w; p; p = p->parentWidget())
            if (pcSide.contains(p))
                return true;
        return false;
    };
    for (auto* edit : view->findChildren<QLineEdit*>())
        if (!isPcSide(edit))
            connect(edit, &QLineEdit::textEdited, this, &CMainFrame::OnUserEdit);
    for (auto* combo : view->findChildren<QComboBox*>())
        if (!isPcSide(combo))
            connect(combo, &QComboBox::activated, this, &CMainFrame::OnUserEdit);
    for (auto* button : view->findChildren<QAbstractButton*>())
        if (button->isCheckable() && !isPcSide(button))
            connect(button, &QAbstractButton::clicked, this, &CMainFrame::OnUserEdit);
}

void CMainFrame::OnUserEdit() {
    if (m_bFormEdited)
        return;
    m_bFormEdited = true;
    UpdateTitle();
}

bool CMainFrame::IsModified() const {
    return m_bFormEdited || m_doc.IsModified();
}

void CMainFrame::CreateViews() {
    // Once per frame: a second set of forms would share the identifiers of the
    // first, and a switch must find exactly one form per number.
    if (m_views.size() > 1)
        return;
    for (int nView = 2; nView <= kFormCount; ++nView)
        AddView(CreateFormView(nView, this, m_paneHost), nView);
}

bool CMainFrame::StoreActiveView() {
    // A value refused by the form's validation stays in its control only: the
    // form still counts as edited.
    CView* view = GetActiveView();
    const bool stored = !view || view->UpdateData(true);
    m_bFormEdited = m_bFormEdited && !stored;
    return stored;
}

void CMainFrame::StartTask(LoggerTaskKind task) {
    if (ActivityFlags.load() == kActivityLive) {
        QuestionRecord question;
        question.caption = AppName();
        question.text = task == LoggerTaskKind::Send
                            ? QStringLiteral("Stop the live view and send?")
                            : QStringLiteral("Stop the live view and retrieve?");
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        question.defaultButton = QMessageBox::Yes;
        if (AskQuestion(this, question) != QMessageBox::Yes)
            return;
        // The live form is found by its kind: while it shows, its
        // identifier is the pane's, not its number.
        for (CView* view : m_views)
            if (auto* live = dynamic_cast<CLiveView*>(view))
                live->OnStop();
    }
    if (!m_tasks.Start(task))
        SetMessageText(m_busy->Reason());
}

// A retrieve replaces what the forms show: unsaved changes are asked about
// first, and Cancel puts nothing on the wire. While another task runs the
// starter refuses anyway, so nothing is asked.
void CMainFrame::StartRetrieveTask() {
    if (ModelIsQuiet() && !QueryReplaceForms())
        return;
    StartTask(LoggerTaskKind::Retrieve);
}

bool CMainFrame::QueryReplaceForms() {
    return !m_replaceGuard || m_replaceGuard();
}
void CMainFrame::StartSendTask() {
    StartTask(LoggerTaskKind::Send);
}
void CMainFrame::StopTask() {
    m_busy->Stop();
}
// The reset replaces everything the logger holds: it starts only after the
// user has confirmed it for the port it goes to. While another task runs
// nothing would start, so nothing is asked.
void CMainFrame::StartDefaultTask() {
    if (ActivityFlags.load() != 0) {
        SetMessageText(m_busy->Reason());
        return;
    }
    QuestionRecord question;
    question.caption = AppName();
    const QString port = Config().Link.PortName.isEmpty() ? QStringLiteral("(no port chosen)")
                                                          : Config().Link.PortName;
    question.text = LoadShellResources().Message(QStringLiteral("confirmReset")).arg(port);
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.defaultButton = QMessageBox::No;
    if (AskQuestion(this, question) != QMessageBox::Yes)
        return;
    m_tasks.Start(LoggerTaskKind::Default);
}

bool CMainFrame::QueryStopTask() {
    const uint32_t flags = ActivityFlags.load();
    QString name;
    if (flags & kActivitySend)
        name = QStringLiteral("stopSend");
    else if (flags & kActivityRetrieve)
        name = QStringLiteral("stopRetrieve");
    else if (flags & kActivityReset)
        name = QStringLiteral("stopReset");
    else
        return true;
    QuestionRecord question;
    question.caption = AppName();
    question.text = LoadShellResources().Message(name);
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.defaultButton = QMessageBox::No;
    if (AskQuestion(this, question) != QMessageBox::Yes)
        return false;
    Q_EMIT taskStopping();
    m_runner.Stop();
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    if (m_closeGuard && !m_closeGuard()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

CView* CMainFrame::GetActiveView() const {
    return m_paneHost ? qobject_cast<CView*>(m_paneHost->currentWidget()) : nullptr;
}

CView* CMainFrame::FindView(int id) const {
    for (auto* v : m_views)
        if (v->GetDlgCtrlID() == id)
            return v;
    return nullptr;
}

void CMainFrame::SwitchView(int nView) {
    CView* pOldActiveView = GetActiveView();
    // A failed validation has shown its message and put the focus in the box:
    // the form stays, so that the typed text can be mended.
    if (pOldActiveView && !pOldActiveView->UpdateData(true)) {
        CheckActiveFormButton();
        UpdateTitle();
        return;
    }
    m_bFormEdited = false;
    CView* pNewView = FindView(nView);
    if (!pOldActiveView || !pNewView) {
        // A button pressed for a form that does not exist keeps the visible
        // form's button checked.
        CheckActiveFormButton();
        UpdateTitle();
        return;
    }
    // Hides the old form and shows the new; their identifiers follow.
    m_paneHost->setCurrentWidget(pNewView);
    UpdateAllViews();
    pNewView->UpdateData(false);
    CheckActiveFormButton();
    UpdateTitle();
}

void CMainFrame::SwitchToNeighbourForm(int step) {
    const int nView = FormNumberOfView(GetActiveView());
    if (nView == 0)
        return;
    SwitchView((nView - 1 + step % kFormCount + kFormCount) % kFormCount + 1);
}

// The group is exclusive: checking one form's command unchecks the others.
void CMainFrame::CheckActiveFormButton() {
    const FormInfo* form = FindForm(FormNumberOfView(GetActiveView()));
    if (!form)
        return;
    if (QAction* a = CommandAction(form->command))
        a->setChecked(true);
}

void CMainFrame::UpdateAllViews() {
    for (auto* v : m_views)
        v->OnUpdate();
}

void CMainFrame::InitialUpdateAllViews() {
    for (auto* v : m_views)
        v->OnInitialUpdate();
    m_bFormEdited = false;
}

int CMainFrame::OnRefreshViews() {
    if (CView* view = GetActiveView())
        view->UpdateData(false);
    UpdateAllViews();
    // The visible form now shows the model: edits it held are gone.
    m_bFormEdited = false;
    UpdateTitle();
    return 0;
}

void CMainFrame::OnTaskProgress(int percent) {
    // The live form has no progress bar; a task's progress is then not shown.
    if (auto* form = qobject_cast<CConfigFormView*>(GetActiveView()))
        if (form->Progress())
            form->Progress()->setValue(percent);
}

bool CMainFrame::event(QEvent* e) {
    if (e->type() == CWindowMessageEvent::kType) {
        const auto* msg = static_cast<CWindowMessageEvent*>(e);
        switch (msg->Message()) {
        case WM_REFRESH_VIEWS:
            OnRefreshViews();
            break;
        default:
            break;
        }
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::UpdateTitle() {
    setWindowTitle(LoadShellResources().DocumentField(0) + QStringLiteral(" - ") +
                   m_doc.GetTitle() + (IsModified() ? QStringLiteral(" *") : QString()));
}

QString CMainFrame::PortDescription(int port) const {
    SystemRoots roots;
    roots.Proc.clear();
    return PortDescriptionText(DescribePort(port, roots));
}

void CMainFrame::RefreshPortLists() {
    for (CView* view : m_views)
        if (auto* form = qobject_cast<CConfigFormView*>(view))
            form->RefreshPortList();
}

void CMainFrame::SetMessageText(const QString& text) {
    m_wndStatusBar->showMessage(text);
}

void CMainFrame::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // A message given before the window was first shown (opening the file
    // named on the command line) did not hide the idle text, which the toolkit
    // only hides while it is visible: give it again.
    const QString message = m_wndStatusBar->currentMessage();
    if (!message.isEmpty()) {
        m_wndStatusBar->clearMessage(); // the same message again would change nothing
        m_wndStatusBar->showMessage(message);
    }
}

QAction* CMainFrame::CommandAction(int command) const {
    auto it = m_actions.find(command);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::CreateMenus() {
    const ShellResources& res = LoadShellResources();
    for (const auto& m : res.menus) {
        QMenu* menu = menuBar()->addMenu(m.title);
        if (m.title == u"&File")
            m_fileMenu = menu;
        for (const auto& item : m.items) {
            if (item.command == 0) {
                menu->addSeparator();
                continue;
            }
            const QStringList parts = item.text.split(u'\t');
            auto* action = new QAction(parts.value(0), this);
            action->setObjectName(QString::number(item.command));
            if (parts.size() > 1)
                action->setShortcut(QKeySequence(parts[1]));
            action->setStatusTip(item.prompt.section(u'\n', 0, 0));
            menu->addAction(action);
            m_actions[item.command] = action;
            if (item.command == ID_FILE_MRU_FILE1) {
                m_recentPlaceholder = action;
                action->setEnabled(false);
            }
        }
    }
    // The remaining accelerators are further keys of the same commands.
    for (const auto& acc : res.accelerators) {
        QAction* action = CommandAction(acc.command);
        const QKeySequence key(acc.key);
        if (!action) {
            // Pane commands: the window has no split panes, so they do nothing.
            action = new QAction(this);
            action->setObjectName(QString::number(acc.command));
            addAction(action);
            m_actions[acc.command] = action;
        }
        QList<QKeySequence> keys = action->shortcuts();
        if (!keys.contains(key)) {
            keys << key;
            action->setShortcuts(keys);
        }
    }
    // Commands without a handler stay disabled.
    for (int id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        if (QAction* a = CommandAction(id))
            a->setEnabled(false);
    // Copy works on the live table's selected rows while that table has the
    // focus; elsewhere the focused control keeps its own Ctrl+C.
    if (QAction* copy = CommandAction(ID_EDIT_COPY)) {
        connect(qApp, &QApplication::focusChanged, copy, [copy](QWidget*, QWidget* now) {
            copy->setEnabled(CLiveView::CopyTarget(now) != nullptr);
        });
        connect(copy, &QAction::triggered, this, [] {
            if (CLiveView* live = CLiveView::CopyTarget(QApplication::focusWidget()))
                live->CopySelection();
        });
    }
    // Exit (and its key) closes the window, so the same questions come first
    // as for the window's own close button.
    if (QAction* exit = CommandAction(ID_APP_EXIT))
        connect(exit, &QAction::triggered, this, &QWidget::close);
    if (QAction* next = CommandAction(ID_VIEW_NEXT_FORM))
        connect(next, &QAction::triggered, this, [this] { SwitchToNeighbourForm(1); });
    if (QAction* previous = CommandAction(ID_VIEW_PREV_FORM))
        connect(previous, &QAction::triggered, this, [this] { SwitchToNeighbourForm(-1); });
}

void CMainFrame::CreateToolBar() {
    const ShellResources& res = LoadShellResources();
    m_wndToolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_wndToolBar->setObjectName(QString::number(AFX_IDW_TOOLBAR));
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_wndToolBar->setMovable(true);
    m_wndToolBar->setFloatable(true);
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_formActions = new QActionGroup(this);
    m_formActions->setExclusive(true);
    bool first = true;
    for (const auto& b : res.toolbar) {
        if (!first)
            m_wndToolBar->addSeparator();
        first = false;
        // The View menu's entry of the form, when there is one, is the same
        // command: its key and its check mark go with the button.
        QAction* action = CommandAction(b.command);
        if (!action) {
            action = new QAction(b.label, this);
            action->setObjectName(QString::number(b.command));
            m_actions[b.command] = action;
        }
        action->setCheckable(true);
        m_formActions->addAction(action);
        m_wndToolBar->addAction(action);
        const int nView = FormFromCommand(b.command);
        connect(action, &QAction::triggered, this, [this, nView] { SwitchView(nView); });
        if (auto* button = qobject_cast<QToolButton*>(m_wndToolBar->widgetForAction(action))) {
            button->setMinimumSize(res.buttonSize);
            button->setObjectName(QStringLiteral("button%1").arg(b.command));
            // The buttons carry their label as image: no tips.
            button->installEventFilter(this);
        }
    }
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    if (QAction* a = CommandAction(ID_VIEW_TOOLBAR)) {
        a->setCheckable(true);
        a->setChecked(true);
        connect(a, &QAction::toggled, m_wndToolBar, &QWidget::setVisible);
        connect(m_wndToolBar, &QToolBar::visibilityChanged, a, &QAction::setChecked);
    }
}

void CMainFrame::CreateStatusBar() {
    const ShellResources& res = LoadShellResources();
    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setObjectName(QString::number(AFX_IDW_STATUS_BAR));
    setStatusBar(m_wndStatusBar);
    // The message pane shows the idle text while no prompt or message is up.
    m_messagePane = new QLabel(res.idleText, m_wndStatusBar);
    m_messagePane->setObjectName(QStringLiteral("messagePane"));
    m_wndStatusBar->addWidget(m_messagePane, 1);
    const int keys[] = {Qt::Key_CapsLock, Qt::Key_NumLock, Qt::Key_ScrollLock};
    int k = 0;
    for (const auto& pane : res.statusPanes) {
        if (pane.isEmpty())
            continue;
        auto* label = new QLabel(pane, m_wndStatusBar);
        label->setObjectName(pane);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(pane) + 12);
        // An indicator is drawn greyed while its lock is off, and left out
        // while the windowing system does not tell.
        label->setEnabled(false);
        label->setVisible(false);
        m_wndStatusBar->addPermanentWidget(label);
        if (k < 3)
            m_indicators[keys[k++]] = label;
    }
    if (qApp) {
        qApp->installEventFilter(this);
        // A lock may change while another program has the keyboard.
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        ShowLockKeys();
                });
    }
    ShowLockKeys();
    if (QAction* a = CommandAction(ID_VIEW_STATUS_BAR)) {
        a->setCheckable(true);
        a->setChecked(true);
        connect(a, &QAction::toggled, m_wndStatusBar, &QWidget::setVisible);
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::ToolTip && qobject_cast<QToolButton*>(watched) &&
        watched->parent() == m_wndToolBar)
        return true;
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) &&
        watched == QApplication::focusWidget() &&
        m_indicators.count(static_cast<QKeyEvent*>(e)->key()))
        ShowLockKeys();
    return QMainWindow::eventFilter(watched, e);
}

void CMainFrame::ShowLockKeys() {
    const std::optional<LockKeyState> state = QueryLockKeys();
    for (const auto& [key, label] : m_indicators) {
        label->setVisible(state.has_value());
        if (state)
            label->setEnabled(key == Qt::Key_CapsLock  ? state->capsLock
                              : key == Qt::Key_NumLock ? state->numLock
                                                       : state->scrollLock);
    }
}

void CMainFrame::SetRecentFiles(const QStringList& paths) {
    for (auto* a : m_recentActions) {
        // The entry may be the one whose trigger led here: delete it later.
        m_fileMenu->removeAction(a);
        a->setObjectName(QString());
        a->deleteLater();
    }
    m_recentActions.clear();
    if (!m_recentPlaceholder)
        return;
    m_recentPlaceholder->setVisible(paths.isEmpty());
    m_fileMenu->setToolTipsVisible(true);
    int n = 0;
    for (const auto& path : paths) {
        ++n;
        auto* a = new QAction(RecentFileMenuText(n, path, m_fileMenu->fontMetrics()), this);
        a->setObjectName(QString::number(ID_FILE_MRU_FILE1 + n - 1));
        a->setStatusTip(QDir::toNativeSeparators(path));
        a->setToolTip(QDir::toNativeSeparators(path));
        connect(a, &QAction::triggered, this, [this, path] { Q_EMIT recentFileChosen(path); });
        m_fileMenu->insertAction(m_recentPlaceholder, a);
        m_recentActions.push_back(a);
    }
}

} // namespace corvina
