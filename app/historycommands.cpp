/*
 * Wires the history menu entries to the app's main frame. The history entry opens a station
 * history dialog whose open and send signals load a recorded version as a new document. The record
 * entry is a checkable toggle that writes the recording setting to the settings.
 */
#include "historycommands.h"

#include "activity.h"
#include "historydialog.h"
#include "historydiff.h"
#include "mainfrm.h"
#include "programhistory.h"
#include "shellresources.h"
#include "tessarsetup.h"

#include <QAction>

namespace corvina {

CHistoryCommands::CHistoryCommands(CTessarSetupApp& app, QSettings* settings, QObject* parent)
    : QObject(parent), m_app(app), m_settings(settings) {}

void CHistoryCommands::Connect() {
    if (QAction* a = m_app.MainFrame()->CommandAction(ID_LOGGER_HISTORY))
        connect(a, &QAction::triggered, this, [this] { ShowHistory(); });
    if (QAction* a = m_app.MainFrame()->CommandAction(ID_LOGGER_RECORD_HISTORY)) {
        a->setCheckable(true);
        // The check state is read once from the settings, so the menu starts out showing what is
        // stored.
        a->setChecked(ProgramHistoryOn(m_settings));
        connect(a, &QAction::toggled, this,
                [this](bool on) { SetProgramHistoryOn(m_settings, on); });
    }
}

CHistoryDialog* CHistoryCommands::ShowHistory() {
    CMainFrame* frame = m_app.MainFrame();
    frame->StoreActiveView();
    auto* dialog = new CHistoryDialog(ProgramHistoryRoot(m_settings), frame->Config(), frame);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &CHistoryDialog::openVersion, this,
            [this](const QByteArray& script, const QString& label) { OpenVersion(script, label); });
    connect(dialog, &CHistoryDialog::sendVersion, this,
            [this](const QByteArray& script, const QString& label) {
                // The send starts only if the version was loaded; a busy refusal or a cancelled
                // save leaves it unsent.
                if (OpenVersion(script, label))
                    m_app.MainFrame()->StartSendTask();
            });
    dialog->open();
    return dialog;
}

bool CHistoryCommands::OpenVersion(const QByteArray& script, const QString& label) {
    CMainFrame* frame = m_app.MainFrame();
    // Refused while any activity bit is set, so the forms are never replaced under a running task.
    if (ActivityFlags.load() != 0) {
        frame->SetMessageText(LoadShellResources().Message(QStringLiteral("newWhileBusy")));
        return false;
    }
    // If SaveModified returns false (cancelled), this stops before the document is reset. Only
    // after a fresh document exists does the history script fill the configuration and the views
    // re-read it.
    if (!m_app.SaveModified() || !m_app.Document().OnNewDocument())
        return false;
    LoadHistoryFile(frame->Config(), script);
    frame->InitialUpdateAllViews();
    frame->UpdateTitle();
    frame->SetMessageText(
        QStringLiteral("Version %1 of the station history, not saved as a file yet.").arg(label));
    return true;
}

} // namespace corvina
