// The program's safety net around the logger tasks:
//   - before every Send and "Set Default Config", what the logger holds is
//     read, kept as a file under DefaultBackupRoot() (newest
//     kBackupsKeptPerLogger per logger) and recorded in the station history
//     (ProgramHistoryRoot). When it cannot be read the user is asked whether
//     to go on without it; when the file cannot be written the task does not
//     start;
//   - every retrieve, send, verify and compare read is recorded in the
//     station history; after a retrieve the status bar says how the logger's
//     configuration compares with its last recorded version;
//   - after every Send that reached the logger, the configuration is read
//     back and compared with what was sent ("Verify after Send");
//   - "Compare with Logger" reads the logger's configuration into a separate
//     configuration and lists the differences in a CCompareDialog, from which
//     the forms can take the logger's configuration over;
//   - the backups and the session logs folders can be opened.
// Backup and verify are remembered choices, both on unless turned off.
//
// Every logger job of the program runs through the frame's job runner
// (RunLoggerJob): the backup, the task and the verify are steps of one job,
// and every message about it is built from its outcome. The reads never
// change the configuration the forms edit, except through the dialog's
// take-over.
#pragma once

#include "historyrecord.h"
#include "jobrunner.h"
#include "loggertasks.h"

#include <QDateTime>
#include <QObject>

#include <functional>

class QAction;
class QSettings;

namespace corvina {

class CMainFrame;
class CCompareDialog;

// Command identifiers of the menu entries (resources/shell.json).
enum SafetyCommand : int {
    ID_LOGGER_COMPARE = 32790,
    ID_LOGGER_VERIFY = 32791,
    ID_LOGGER_BACKUP = 32792,
    ID_HELP_BACKUPS_FOLDER = 32793,
    ID_HELP_LOGS_FOLDER = 32794,
    ID_LOGGER_FIND_SPEED = 32798,
};

class CSafetyCommands : public QObject {
    Q_OBJECT
public:
    CSafetyCommands(CMainFrame& frame, QSettings* settings, QObject* parent = nullptr);

    // Takes over the frame's task launcher and connects the menu entries.
    void Connect();

    bool VerifyAfterSend() const;
    void SetVerifyAfterSend(bool on);
    bool BackupBeforeOverwrite() const;
    void SetBackupBeforeOverwrite(bool on);

    // Compare with Logger. Refused (with the reason in the status bar) while
    // another task runs.
    void OnCompareWithLogger();

    // Called with every finished job's outcome on the job's thread (a station
    // history hooks in here); set before the job starts.
    void SetJobObserver(std::function<void(const JobOutcome&)> observer) {
        m_observer = std::move(observer);
    }
    // Opens a folder in the desktop's file manager; tests replace it.
    void SetFolderOpener(std::function<void(const QString&)> open) { m_open = std::move(open); }

Q_SIGNALS:
    // A compare dialog was opened (it is deleted when it closes).
    void compareDialogShown(corvina::CCompareDialog* dialog);

private:
    void Launch(LoggerTaskKind task, CPortLease lease);
    void OnJobFinished(const JobOutcome& outcome);
    void SendFinished(const JobOutcome& outcome);
    // The backup step's end when it kept the task from running; false else.
    bool BackupStoppedTheTask(const JobOutcome& outcome);
    void SendFailed(const JobOutcome& outcome);
    void CompareRead(const JobOutcome& outcome);
    void OpenFolder(const QString& path);
    // Records what the finished job learned in the station history; returns
    // what the status bar should add (a warning, or after a retrieve how it
    // compares with the last version), empty for nothing.
    QString Record(const JobOutcome& outcome);

    CMainFrame& m_frame;
    QSettings* m_settings;
    std::function<void(const QString&)> m_open;
    std::function<void(const JobOutcome&)> m_observer;
};

} // namespace corvina
