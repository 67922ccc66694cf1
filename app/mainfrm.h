// The main window: menu, toolbar of the nine forms, status bar, and the forms
// of which exactly one is visible.
#pragma once

#include "busystate.h"
#include "formhost.h"
#include "jobrunner.h"
#include "taskstarter.h"
#include "tessarsetupdoc.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QActionGroup;
class QFontMetrics;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolBar;

namespace corvina {

class CView;

// The File menu's text for recent file n (1-4): its number as mnemonic, then
// the path, shortened in the middle to about kRecentFileChars characters of
// metrics' font, with every "&" doubled so that it shows as itself.
inline constexpr int kRecentFileChars = 60;
QString RecentFileMenuText(int n, const QString& path, const QFontMetrics& metrics);

// Creates form n (1-9) of the form table.
CView* CreateFormView(int nView, CFormHost* host, QWidget* parent);

class CMainFrame : public QMainWindow, public CDocumentViews, public CFormHost {
    Q_OBJECT
public:
    explicit CMainFrame(CTessarSetupDoc& doc, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // CDocumentViews: forms 2 to 9 are created once per frame, hidden, each
    // with its form number as identifier.
    void CreateViews() override;
    bool StoreActiveView() override;

    // CFormHost
    LoggerConfig& Config() override { return m_doc.Config(); }
    // The visible form: the current page of the forms' stack.
    CView* GetActiveView() const override;
    void StartRetrieveTask() override;
    void StartSendTask() override;
    void StartDefaultTask() override;
    void StopTask() override;
    // The port's device and USB identity (no scan for holders: a held port is
    // not in the list).
    QString PortDescription(int port) const override;
    void ShowStatusMessage(const QString& text) override { SetMessageText(text); }
    // Every form fills its port list again from the port table.
    void RefreshPortLists();

    // Stores the visible form, then shows form nView (1-9) loaded from the
    // model after every form has been updated. A number without a form only
    // stores the visible one. A value the visible form refuses keeps it
    // shown, with the focus in the failing box.
    void SwitchView(int nView);
    // Shows the form step places after the visible one in the toolbar's order
    // (1 next, -1 previous), going round from the last form to the first.
    void SwitchToNeighbourForm(int step);
    // The form whose child identifier is id, or null.
    CView* FindView(int id) const;
    // The document's views in the order they were created.
    const std::vector<CView*>& Views() const { return m_views; }
    // Every form's update operation, in creation order.
    void UpdateAllViews();
    // Every form's initial update (after a new or opened document).
    void InitialUpdateAllViews();
    // WM_REFRESH_VIEWS: reload the active form, then update all forms.
    int OnRefreshViews();

    // Caption: main title, " - ", the document's title, and " *" while there
    // are unsaved changes (IsModified).
    void UpdateTitle();
    // True when the visible form holds user edits not yet stored, or the
    // document's model differs from the file last opened or saved.
    bool IsModified() const;
    // True from a user's edit in the visible form until the form is stored or
    // reloaded.
    bool FormEdited() const { return m_bFormEdited; }

    // Asked before the window closes; a false result keeps it open.
    void SetCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }
    // Asked before a logger's configuration replaces what the forms show
    // (Retrieve, taking the logger's configuration after a comparison); a
    // false result keeps the forms as they are and starts nothing.
    void SetReplaceGuard(std::function<bool()> guard) { m_replaceGuard = std::move(guard); }
    bool QueryReplaceForms();
    // While a retrieve, send or reset runs: asks whether to stop it. No keeps
    // the task running and returns false; Yes stops it (its bit is clear when
    // this returns) and returns true. True at once when no such task runs.
    bool QueryStopTask();
    // A message in the status bar's message pane until the next one.
    void SetMessageText(const QString& text);

    QAction* CommandAction(int command) const;
    QToolBar* ToolBar() const { return m_wndToolBar; }
    CTaskStarter& Tasks() { return m_tasks; }
    // Runs the logger tasks the starter admits.
    CJobRunner& TaskRunner() { return m_runner; }
    CBusyState& Busy() { return *m_busy; }
    // Replaces the recent-file entries of the File menu.
    void SetRecentFiles(const QStringList& paths);

Q_SIGNALS:
    void recentFileChosen(const QString& path);
    // QueryStopTask is about to stop the running task: whoever runs logger
    // reads of its own stops them too and clears their bits.
    void taskStopping();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void AddView(CView* view, int id);
    void OnTaskProgress(int percent);
    void ConnectTaskRunner();
    void WatchUserEdits(CView* view);
    void OnUserEdit();
    void CheckActiveFormButton();

    CTessarSetupDoc& m_doc;
    // Members in the order the frame's own layout needs them.
    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    // The nine form commands, of which the visible form's is checked.
    QActionGroup* m_formActions = nullptr;
    QLabel* m_messagePane = nullptr;
    // Shows each lock key indicator as the windowing system reports it, or
    // none of them where it does not.
    void ShowLockKeys();
    std::map<int, QLabel*> m_indicators; // key: Qt key of the lock
    QStackedWidget* m_paneHost = nullptr;
    std::vector<CView*> m_views;
    std::map<int, QAction*> m_actions;
    QAction* m_recentPlaceholder = nullptr;
    std::vector<QAction*> m_recentActions;
    QMenu* m_fileMenu = nullptr;
    CTaskStarter m_tasks;
    CJobRunner m_runner;
    CBusyState* m_busy = nullptr;
    // Starts task, or says in the status bar why it cannot start; offers to
    // stop the live view first.
    void StartTask(LoggerTaskKind task);
    bool m_bFormEdited = false;
    std::function<bool()> m_closeGuard;
    std::function<bool()> m_replaceGuard;
};

} // namespace corvina
