// The program's safety net around the logger tasks:
//   - before every Send and "Set Default Config", what the logger holds is
//     read and recorded in the station history (ProgramHistoryRoot); only
//     when the history cannot take it is it kept as a file under
//     DefaultBackupRoot() (newest kBackupsKeptPerLogger per logger). When
//     it cannot be read the user is asked whether to go on without it; when
//     neither the history nor the file can take it the task does not start;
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
// These reads run on a runner of their own and never change the
// configuration the forms edit, except through the dialog's take-over.
#pragma once

#include "historyrecord.h"
#include "loggertasks.h"
#include "taskrunner.h"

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

    // The runner of the backup, verify and compare reads (tests set its pacing).
    CTaskRunner& Reader() { return m_reader; }
    // Opens a folder in the desktop's file manager; tests replace it.
    void SetFolderOpener(std::function<void(const QString&)> open) { m_open = std::move(open); }

Q_SIGNALS:
    // A compare dialog was opened (it is deleted when it closes).
    void compareDialogShown(corvina::CCompareDialog* dialog);

private:
    enum class Reading { None, Backup, Verify, Compare };

    void Launch(LoggerTaskKind task);
    void StartReading(Reading purpose, const LoggerConfig& cfg);
    void StopReading();
    void OnReadFinished(const TaskOutcome& outcome);
    void BackupRead(const TaskOutcome& outcome);
    void VerifyRead(const TaskOutcome& outcome);
    void CompareRead(const TaskOutcome& outcome);
    void OnSendFinished(const TaskOutcome& outcome);
    void OpenFolder(const QString& path);
    // Records a finished job in the station history; a warning, or after a
    // retrieve how it compares with the last version, goes to the status bar.
    void Record(const JobFacts& facts);

    CMainFrame& m_frame;
    QSettings* m_settings;
    CTaskRunner m_reader;
    Reading m_reading = Reading::None;
    LoggerTaskKind m_pending = LoggerTaskKind::Send; // waits for its backup
    QDateTime m_backupStartedAt;
    LoggerConfig m_sent; // the configuration a verify compares with
    // The send a verify read follows, recorded once the read is in.
    int m_sendResult = 0;
    int m_unanswered = 0;
    QString m_serialNumber; // the logger's, as the backup read found it
    std::function<void(const QString&)> m_open;
};

} // namespace corvina
