/*
 * Adds a safety layer around the frame's logger tasks: the verify-after-send and
 * backup-before-overwrite settings, the launcher the task starter calls, and Compare with Logger.
 * Connect needs the frame's actions and runner in place. It installs the launcher, listens for the
 * runner's finished and backupQuestion signals, and wires the check items and folder commands.
 * Launch builds JobSettings from the model and the settings, then starts the runner with the port
 * lease. OnJobFinished writes the status line, records the job in the history and hands off by job
 * kind to the send, reset and compare follow-ups.
 */
#include "safetycommands.h"

#include "activity.h"
#include "comparedialog.h"
#include "configbackup.h"
#include "configcompare.h"
#include "formtable.h"
#include "historybackup.h"
#include "historycommands.h"
#include "jobfacts.h"
#include "liveview.h"
#include "mainfrm.h"
#include "messagebox.h"
#include "portlease.h"
#include "programhistory.h"
#include "roundtripnotice.h"
#include "safewrite.h"
#include "sessionlog.h"
#include "shellresources.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>
#include <QUrl>

namespace corvina {

namespace {

const QString kVerifyKey = QStringLiteral("Safety/VerifyAfterSend");
const QString kBackupKey = QStringLiteral("Safety/BackupBeforeOverwrite");

// Texts are looked up by name among the shell resources' messages.
QString Message(const char* name) {
    return LoadShellResources().Message(QLatin1String(name));
}

} // namespace

CSafetyCommands::CSafetyCommands(CMainFrame& frame, QSettings* settings, QObject* parent)
    : QObject(parent), m_frame(frame), m_settings(settings) {
    // The default opener hands the path to the desktop as a local file URL.
    m_open = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

bool CSafetyCommands::VerifyAfterSend() const {
    // A null settings store or a missing key leaves verification on; the backup setting below
    // follows the same rule.
    return !m_settings || m_settings->value(kVerifyKey, true).toBool();
}

void CSafetyCommands::SetVerifyAfterSend(bool on) {
    if (m_settings)
        m_settings->setValue(kVerifyKey, on);
    // Setting the check fires toggled back into this method only when the state changes, so the
    // round trip ends after one pass.
    if (QAction* a = m_frame.CommandAction(ID_LOGGER_VERIFY))
        a->setChecked(on);
}

bool CSafetyCommands::BackupBeforeOverwrite() const {
    return !m_settings || m_settings->value(kBackupKey, true).toBool();
}

void CSafetyCommands::SetBackupBeforeOverwrite(bool on) {
    if (m_settings)
        m_settings->setValue(kBackupKey, on);
    if (QAction* a = m_frame.CommandAction(ID_LOGGER_BACKUP))
        a->setChecked(on);
}

void CSafetyCommands::Connect() {
    const QString logs = SessionLogFolder();
    // Session logs older than the cutoff are pruned against today's date each time Connect runs.
    RemoveOldSessionLogs(logs, QDate::currentDate());
    CJobRunner& runner = m_frame.TaskRunner();
    runner.SetSessionLogFolder(logs);
    // The live form is made with the first document, after this.
    QTimer::singleShot(0, this, [this, logs] {
        if (auto* live = dynamic_cast<CLiveView*>(m_frame.FindView(kLiveForm)))
            live->Runner().SetSessionLogFolder(logs);
    });
    // Every task the starter admits comes to Launch together with the lease the starter took.
    m_frame.Tasks().SetLauncher(
        [this](LoggerTaskKind task, CPortLease lease) { Launch(task, std::move(lease)); });
    connect(&runner, &CJobRunner::finished, this,
            [this](const JobOutcome& outcome) { OnJobFinished(outcome); });
    // This is asked when the backup read fails. *goOn becomes true only for Yes, and No is the
    // default button.
    connect(&runner, &CJobRunner::backupQuestion, this, [this](JobKind kind, bool* goOn) {
        QuestionRecord question;
        question.caption = AppName();
        question.text = Message(kind == JobKind::Send ? "backupFailedSend" : "backupFailedReset");
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        question.defaultButton = QMessageBox::No;
        *goOn = AskQuestion(&m_frame, question) == QMessageBox::Yes;
    });

    // Makes a command checkable, sets its first state from the setting and routes later toggles to
    // the setter.
    auto checkable = [this](int command, bool on, auto set) {
        QAction* a = m_frame.CommandAction(command);
        if (!a)
            return;
        a->setCheckable(true);
        a->setChecked(on);
        connect(a, &QAction::toggled, this, set);
    };
    checkable(ID_LOGGER_VERIFY, VerifyAfterSend(), [this](bool on) { SetVerifyAfterSend(on); });
    checkable(ID_LOGGER_BACKUP, BackupBeforeOverwrite(),
              [this](bool on) { SetBackupBeforeOverwrite(on); });
    if (QAction* a = m_frame.CommandAction(ID_LOGGER_COMPARE))
        connect(a, &QAction::triggered, this, [this] { OnCompareWithLogger(); });
    if (QAction* a = m_frame.CommandAction(ID_HELP_BACKUPS_FOLDER))
        connect(a, &QAction::triggered, this, [this] { OpenFolder(DefaultBackupRoot()); });
    if (QAction* a = m_frame.CommandAction(ID_HELP_LOGS_FOLDER))
        connect(a, &QAction::triggered, this, [this] { OpenFolder(SessionLogFolder()); });
}

void CSafetyCommands::OpenFolder(const QString& path) {
    // The folder is created first, so the desktop is always given a folder that exists.
    MakeFolders(path, true); // the backups and logs hold secrets
    m_open(path);
}

void CSafetyCommands::Launch(LoggerTaskKind task, CPortLease lease) {
    // A value that would not read back is refused before the port is used
    // (the lease goes back when it leaves this function).
    if (task == LoggerTaskKind::Send) {
        // Only a send is checked here; a retrieve or a reset sends nothing from the model.
        if (const auto problem = CheckRoundTrip(m_frame.Config())) {
            ShowRoundTripProblem(m_frame, *problem, QStringLiteral("Nothing was sent."));
            return;
        }
    }
    JobSettings job;
    // Every kind other than Send and Default maps to Retrieve.
    job.kind = task == LoggerTaskKind::Send      ? JobKind::Send
               : task == LoggerTaskKind::Default ? JobKind::Reset
                                                 : JobKind::Retrieve;
    job.config = m_frame.Config();
    // A retrieve never backs up; a send or a reset does only while the backup setting is on.
    job.backup = task != LoggerTaskKind::Retrieve && BackupBeforeOverwrite();
    // The backup goes to the station history before the task starts, where
    // it is recorded; the backups folder takes it while the history is off,
    // and a logger without a serial number to file it under.
    job.backupRoot = DefaultBackupRoot();
    job.backupsKept = kBackupsKeptPerLogger;
    // With the history on, a keeper files the backup under the history root. Otherwise only
    // backupRoot is used.
    if (job.backup && ProgramHistoryOn(m_settings)) {
        const QString root = ProgramHistoryRoot(m_settings);
        // The backups folder's older files are taken in first.
        PrepareHistory(root);
        job.backupKeeper = HistoryBackupKeeper(root, job.kind, true);
    }
    // Verification can only follow a send.
    job.verify = task == LoggerTaskKind::Send && VerifyAfterSend();
    job.holdFailedSendMessages = true;
    job.summaryInLog = true;
    job.observer = m_observer;
    // The status bar is cleared unless a backup read comes first.
    m_frame.SetMessageText(job.backup ? Message("backupReading") : QString());
    m_frame.TaskRunner().Start(std::move(job), std::move(lease));
}

void CSafetyCommands::OnCompareWithLogger() {
    if (!m_frame.StoreActiveView())
        return;
    // Compare takes its own activity bit. If the port is held, the command only explains this in
    // the status bar and starts nothing.
    std::optional<CPortLease> lease = CPortLease::Take(ActivityBitOfJob(JobKind::Compare));
    if (!lease) {
        m_frame.SetMessageText(Message("compareWhileBusy"));
        return;
    }
    JobSettings job;
    job.kind = JobKind::Compare;
    job.config = m_frame.Config();
    job.summaryInLog = true;
    job.observer = m_observer;
    m_frame.SetMessageText(Message("compareReading"));
    m_frame.TaskRunner().Start(std::move(job), std::move(*lease));
}

void CSafetyCommands::OnJobFinished(const JobOutcome& outcome) {
    // The status bar ends with what the job did, as the session log does,
    // and what the history says of it.
    QStringList status{JobSummary(outcome)};
    if (!outcome.backupKeeperWarning.isEmpty())
        status << outcome.backupKeeperWarning;
    // The history status is set before the per-kind follow-ups, so their messages appear after the
    // status line is already written.
    const QString history = Record(outcome);
    if (!history.isEmpty())
        status << history;
    m_frame.SetMessageText(status.join(QLatin1Char(' ')));
    // A retrieve ends with the status line alone.
    switch (outcome.kind) {
    case JobKind::Send:
        SendFinished(outcome);
        break;
    case JobKind::Reset:
        BackupStoppedTheTask(outcome);
        break;
    case JobKind::Compare:
        CompareRead(outcome);
        break;
    case JobKind::Retrieve:
        break;
    }
}

QString CSafetyCommands::Record(const JobOutcome& outcome) {
    if (!ProgramHistoryOn(m_settings))
        return {};
    QString shown;
    // One outcome may give several facts. Each is recorded, and the last non-empty status is the
    // one returned.
    for (const JobFacts& facts : FactsOfJobOutcome(outcome)) {
        const QString status = ProgramHistoryStatus(facts, RecordProgramJob(m_settings, facts));
        if (!status.isEmpty())
            shown = status;
    }
    return shown;
}

bool CSafetyCommands::BackupStoppedTheTask(const JobOutcome& outcome) {
    // A task that ran was not stopped by its backup, so nothing is shown and the caller goes on.
    if (outcome.task.ran)
        return false;
    // A backup error is shown modally together with the stop message; without one, the stop
    // message goes to the status bar.
    if (!outcome.backupError.isEmpty())
        MessageBoxOk(&m_frame, AppName(),
                     outcome.backupError + QStringLiteral("\n\n") + Message("backupStopped"),
                     MessageIcon::Error);
    else
        m_frame.SetMessageText(Message("backupStopped"));
    return true;
}

void CSafetyCommands::SendFinished(const JobOutcome& outcome) {
    if (BackupStoppedTheTask(outcome))
        return;
    // A stopped or failed send gets the failure question with its ways back, and no verification
    // is looked at.
    if (outcome.stopped || outcome.task.result != kResultOk) {
        SendFailed(outcome);
        return;
    }
    if (!outcome.verify.ran)
        return;
    // A stopped read has nobody to tell; a failed one showed its own message.
    if (outcome.verify.result < 0)
        return;
    // A finished read without a comparison is treated as a failed verification.
    if (outcome.verify.result != kResultOk || !outcome.comparison) {
        MessageBoxOk(&m_frame, AppName(), Message("verifyFailed"), MessageIcon::Warning);
        return;
    }
    const ConfigComparison& c = *outcome.comparison;
    // What the logger did not report is neither confirmed nor a difference.
    QStringList silent;
    // Fields the logger did not report are listed by their labels after the main text.
    for (const FieldName& f : c.notReported)
        silent << FieldLabel(f);
    const QString unreported =
        silent.isEmpty()
            ? QString()
            : QStringLiteral("\n\nThe logger did not report: %1.").arg(silent.join(", "));
    // When Same() holds but some fields went unreported, the weaker wording is used. For example,
    // two silent fields give the sentence about what it reported, followed by "The logger did not
    // report: A, B."
    if (c.Same()) {
        const QString text = silent.isEmpty()
                                 ? Message("verified")
                                 : QStringLiteral("The logger holds what it reported of the "
                                                  "configuration that was sent.") +
                                       unreported;
        MessageBoxOk(&m_frame, AppName(), text, MessageIcon::Information);
        return;
    }
    // Each difference becomes one line, and the lines fill the verifyDifferences message.
    QStringList lines;
    for (const FieldDifference& d : c.differences)
        lines << DifferenceLine(d);
    MessageBoxOk(&m_frame, AppName(),
                 Message("verifyDifferences").arg(lines.join(QLatin1Char('\n'))) + unreported,
                 MessageIcon::Warning);
}

// One message for a send that did not reach its end, with the way back.
void CSafetyCommands::SendFailed(const JobOutcome& outcome) {
    QuestionRecord question;
    question.caption = AppName();
    question.text = SendFailureText(outcome);
    question.icon = QMessageBox::Warning;
    question.buttons = QMessageBox::Ok | QMessageBox::Retry;
    question.buttonTexts = {{QMessageBox::Retry, QStringLiteral("Send Again")}};
    // Open offers the backup file when one was written, otherwise the history that kept the
    // earlier version. With neither, only OK and Send Again are offered.
    if (!outcome.backupPath.isEmpty()) {
        question.buttons |= QMessageBox::Open;
        question.buttonTexts.append({QMessageBox::Open, QStringLiteral("Open the Backup")});
    } else if (!outcome.backupKeptIn.isEmpty()) {
        // The way back is the version the history kept: Send This Version.
        question.buttons |= QMessageBox::Open;
        question.buttonTexts.append({QMessageBox::Open, QStringLiteral("Open the History")});
    }
    question.defaultButton = QMessageBox::Ok;
    const QMessageBox::StandardButton answer = AskQuestion(&m_frame, question);
    // The answer picks the way back; OK does nothing more.
    if (answer == QMessageBox::Retry) {
        // Once this job's lease is back.
        QTimer::singleShot(0, this, [this] { m_frame.StartSendTask(); });
    } else if (answer == QMessageBox::Open && !outcome.backupPath.isEmpty()) {
        m_open(outcome.backupPath);
    } else if (answer == QMessageBox::Open) {
        // The history command is triggered as if it had been chosen from the menu.
        if (QAction* history = m_frame.CommandAction(ID_LOGGER_HISTORY))
            history->trigger();
    }
}

void CSafetyCommands::CompareRead(const JobOutcome& outcome) {
    // A failed read showed its message already.
    if (!outcome.comparison || !outcome.readConfig)
        return;
    // The dialog is opened modeless and deletes itself on close; compareDialogShown passes it out
    // to any listener.
    auto* dialog = new CCompareDialog(*outcome.comparison, &m_frame);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The read outcome is captured by value because the outcome reference does not outlive this
    // call.
    connect(dialog, &QDialog::accepted, this, [this, read = outcome.taskOutcome] {
        // Accepting takes the logger's configuration only if the replace guard agrees. The forms
        // are then reloaded, and the title's unsaved mark is updated.
        if (!m_frame.QueryReplaceForms())
            return;
        ApplyTaskOutcome(m_frame.Config(), read);
        m_frame.OnRefreshViews();
        m_frame.UpdateTitle();
    });
    dialog->open();
    Q_EMIT compareDialogShown(dialog);
}

} // namespace corvina
