// Logger > History...: opens the station history dialog over the program's
// history (ProgramHistoryRoot), and takes a chosen version into the program:
// "Open This Version" makes it a new, unsaved configuration (after asking
// about unsaved changes, as File New does); "Send This Version" does so and
// sends it as Send does, backup and verify included.
#pragma once

#include <QObject>

class QSettings;

namespace corvina {

class CTessarSetupApp;
class CHistoryDialog;

// Command identifier of the menu entry (resources/shell.json).
inline constexpr int ID_LOGGER_HISTORY = 32797;
// Logger > Record in Station History, checked while the program records.
inline constexpr int ID_LOGGER_RECORD_HISTORY = 32817;

class CHistoryCommands : public QObject {
    Q_OBJECT
public:
    CHistoryCommands(CTessarSetupApp& app, QSettings* settings, QObject* parent = nullptr);
    void Connect();

    // Opens the dialog (not modal); it is deleted when it closes.
    CHistoryDialog* ShowHistory();
    // The version as a new, unsaved configuration. False when the user
    // cancelled, or a task runs (the reason in the status bar).
    bool OpenVersion(const QByteArray& script, const QString& label);

private:
    CTessarSetupApp& m_app;
    QSettings* m_settings;
};

} // namespace corvina
