#include "safetycommands.h"

#include "activity.h"
#include "comparedialog.h"
#include "configbackup.h"
#include "configcompare.h"
#include "formtable.h"
#include "liveview.h"
#include "mainfrm.h"
#include "messagebox.h"
#include "roundtripnotice.h"
#include "safewrite.h"
#include "programhistory.h"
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

QString Message(const char* name) {
    return LoadShellResources().Message(QLatin1String(name));
}

} // namespace

CSafetyCommands::CSafetyCommands(CMainFrame& frame, QSettings* settings, QObject* parent)
    : QObject(parent), m_frame(frame), m_settings(settings) {
    m_open = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

bool CSafetyCommands::VerifyAfterSend() const {
    return !m_settings || m_settings->value(kVerifyKey, true).toBool();
}

void CSafetyCommands::SetVerifyAfterSend(bool on) {
    if (m_settings)
        m_settings->setValue(kVerifyKey, on);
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
    RemoveOldSessionLogs(logs, QDate::currentDate());
    m_frame.TaskRunner().SetSessionLogFolder(logs);
    m_reader.SetSessionLogFolder(logs);
    // The live form is made with the first document, after this.
    QTimer::singleShot(0, this, [this, logs] {
        if (auto* live = dynamic_cast<CLiveView*>(m_frame.FindView(kLiveForm)))
            live->Runner().SetSessionLogFolder(logs);
    });
    m_frame.Tasks().SetLauncher([this](LoggerTaskKind task) { Launch(task); });
    connect(&m_frame.TaskRunner(), &CTaskRunner::finished, this,
            [this](const TaskOutcome& outcome) { OnSendFinished(outcome); });
    connect(&m_reader, &CTaskRunner::errorMessage, this,
            [](const QString& caption, const QString& text) {
                MessageBoxOk(nullptr, caption, text, MessageIcon::Error);
            });
    connect(&m_reader, &CTaskRunner::finished, this,
            [this](const TaskOutcome& outcome) { OnReadFinished(outcome); });
    connect(&m_frame, &CMainFrame::taskStopping, this, [this] { StopReading(); });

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
    MakeFolders(path, true); // the backups and logs hold secrets
    m_open(path);
}

// The task's bit is set: a send or reset first waits for its backup.
void CSafetyCommands::Launch(LoggerTaskKind task) {
    if (task == LoggerTaskKind::Send) {
        if (const auto problem = CheckRoundTrip(m_frame.Config())) {
            ClearActivityBit(task);
            ShowRoundTripProblem(m_frame, *problem, QStringLiteral("Nothing was sent."));
            return;
        }
    }
    if (task == LoggerTaskKind::Retrieve || !BackupBeforeOverwrite()) {
        m_frame.TaskRunner().Start(task, m_frame.Config());
        return;
    }
    m_pending = task;
    m_serialNumber.clear();
    m_backupStartedAt = QDateTime::currentDateTime();
    // Read into a new configuration, as a retrieve into a new document would.
    LoggerConfig start = m_frame.Config();
    ResetToDefaults(start);
    start.Link = m_frame.Config().Link;
    m_frame.SetMessageText(Message("backupReading"));
    StartReading(Reading::Backup, start);
}

void CSafetyCommands::StopReading() {
    if (m_reading == Reading::None)
        return;
    const Reading purpose = m_reading;
    m_reading = Reading::None;
    m_reader.Stop(); // clears the bit of a verify or compare read
    // A send or reset waiting for its backup holds its own bit.
    if (purpose == Reading::Backup)
        ClearActivityBit(m_pending);
    m_frame.SetMessageText(QString());
}

void CSafetyCommands::StartReading(Reading purpose, const LoggerConfig& cfg) {
    static const char* const kLabels[] = {"retrieve", "backup", "verify", "compare"};
    m_reader.SetLogLabel(QLatin1String(kLabels[int(purpose)]));
    m_reading = purpose;
    m_reader.Start(LoggerTaskKind::Retrieve, cfg);
}

void CSafetyCommands::OnReadFinished(const TaskOutcome& outcome) {
    const Reading purpose = m_reading;
    m_reading = Reading::None;
    switch (purpose) {
    case Reading::Backup:
        BackupRead(outcome);
        break;
    case Reading::Verify:
        VerifyRead(outcome);
        break;
    case Reading::Compare:
        CompareRead(outcome);
        break;
    case Reading::None:
        break;
    }
}

void CSafetyCommands::BackupRead(const TaskOutcome& outcome) {
    const LoggerTaskKind task = m_pending;
    if (outcome.result != kResultOk) {
        QuestionRecord question;
        question.caption = AppName();
        question.text =
            Message(task == LoggerTaskKind::Send ? "backupFailedSend" : "backupFailedReset");
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        question.defaultButton = QMessageBox::No;
        if (AskQuestion(&m_frame, question) != QMessageBox::Yes) {
            m_frame.SetMessageText(Message("backupStopped"));
            ClearActivityBit(task);
            return;
        }
        m_frame.SetMessageText(QString());
        m_frame.TaskRunner().Start(task, m_frame.Config());
        return;
    }
    // The backup is a version in the station history; only when the history
    // cannot take it is it kept as a file, as before.
    m_serialNumber = outcome.config.System.SN;
    const JobRecordOutcome recorded = RecordProgramJob(
        m_settings, FactsOfJob(task == LoggerTaskKind::Send ? HistoryJob::BackupBeforeSend
                                                            : HistoryJob::BackupBeforeReset,
                               outcome.config.Link.PortName, outcome.result, outcome.config));
    if (recorded.status != RecordStatus::Failed) {
        m_frame.SetMessageText(recorded.warning.isEmpty()
                                   ? Message("backupRecorded")
                                   : recorded.warning.section(QLatin1Char('\n'), -1));
        m_frame.TaskRunner().Start(task, m_frame.Config());
        return;
    }
    const QString path = BackupFilePath(
        DefaultBackupRoot(), outcome.config.System.SN, m_backupStartedAt,
        task == LoggerTaskKind::Send ? BackupReason::BeforeSend : BackupReason::BeforeReset);
    QString error;
    QString written;
    if (!WriteBackup(outcome.config, path, &error, &written)) {
        MessageBoxOk(&m_frame, AppName(), error + QStringLiteral("\n\n") + Message("backupStopped"),
                     MessageIcon::Error);
        ClearActivityBit(task);
        return;
    }
    m_frame.SetMessageText(Message("backupWritten").arg(QDir::toNativeSeparators(written)));
    m_frame.TaskRunner().Start(task, m_frame.Config());
}

void CSafetyCommands::Record(const JobFacts& facts) {
    const QString status = ProgramHistoryStatus(facts, RecordProgramJob(m_settings, facts));
    if (!status.isEmpty())
        m_frame.SetMessageText(status);
}

void CSafetyCommands::OnSendFinished(const TaskOutcome& outcome) {
    if (outcome.task == LoggerTaskKind::Retrieve)
        Record(FactsOfJob(HistoryJob::Retrieve, outcome.config.Link.PortName, outcome.result,
                          outcome.config));
    const bool verify = outcome.pastHandshake && VerifyAfterSend();
    if (outcome.task == LoggerTaskKind::Send && !verify) {
        JobFacts sent = FactsOfJob(HistoryJob::Send, outcome.config.Link.PortName, outcome.result,
                                   outcome.config, m_serialNumber);
        sent.unansweredCommands = int(outcome.noResponseList.count(QLatin1Char('\n')));
        Record(sent);
    }
    if (outcome.task != LoggerTaskKind::Send || outcome.result < 0 || !verify)
        return;
    m_sendResult = outcome.result;
    m_unanswered = int(outcome.noResponseList.count(QLatin1Char('\n')));
    // The send's bit is cleared once every slot has returned.
    m_sent = outcome.config;
    LoggerConfig start = outcome.config;
    start.Link.PortSpeed = outcome.lastSpeed;
    QTimer::singleShot(0, this, [this, start] {
        uint32_t idle = 0;
        if (!ActivityFlags.compare_exchange_strong(idle, kActivityRetrieve)) {
            MessageBoxOk(&m_frame, AppName(), Message("verifyFailed"), MessageIcon::Warning);
            return;
        }
        m_frame.SetMessageText(Message("verifyReading"));
        StartReading(Reading::Verify, start);
    });
}

void CSafetyCommands::VerifyRead(const TaskOutcome& outcome) {
    m_frame.SetMessageText(QString());
    if (outcome.result < 0)
        return;
    if (outcome.result != kResultOk) {
        JobFacts sent = FactsOfJob(HistoryJob::Send, m_sent.Link.PortName, m_sendResult, m_sent,
                                   m_serialNumber);
        sent.unansweredCommands = m_unanswered;
        Record(sent);
        MessageBoxOk(&m_frame, AppName(), Message("verifyFailed"), MessageIcon::Warning);
        return;
    }
    const ConfigComparison c = CompareConfigs(m_sent, outcome.config, outcome.reported.get());
    // What the logger did not report is neither confirmed nor a difference.
    QStringList silent;
    for (const FieldName& f : c.notReported)
        silent << FieldLabel(f);
    const QString unreported =
        silent.isEmpty()
            ? QString()
            : QStringLiteral("\n\nThe logger did not report: %1.").arg(silent.join(", "));
    JobFacts sent = FactsOfJob(HistoryJob::Send, m_sent.Link.PortName, m_sendResult, m_sent,
                               outcome.config.System.SN);
    sent.verified = true;
    sent.differences = int(c.differences.size());
    sent.unansweredCommands = m_unanswered;
    Record(sent);
    Record(FactsOfJob(HistoryJob::Verify, m_sent.Link.PortName, outcome.result, outcome.config));
    if (c.Same()) {
        const QString text = silent.isEmpty()
                                 ? Message("verified")
                                 : QStringLiteral("The logger holds what it reported of the "
                                                  "configuration that was sent.") +
                                       unreported;
        MessageBoxOk(&m_frame, AppName(), text, MessageIcon::Information);
        return;
    }
    QStringList lines;
    for (const FieldDifference& d : c.differences)
        lines << DifferenceLine(d);
    MessageBoxOk(&m_frame, AppName(),
                 Message("verifyDifferences").arg(lines.join(QLatin1Char('\n'))) + unreported,
                 MessageIcon::Warning);
}

void CSafetyCommands::OnCompareWithLogger() {
    if (!m_frame.StoreActiveView())
        return;
    uint32_t idle = 0;
    if (!ActivityFlags.compare_exchange_strong(idle, kActivityRetrieve)) {
        m_frame.SetMessageText(Message("compareWhileBusy"));
        return;
    }
    m_frame.SetMessageText(Message("compareReading"));
    StartReading(Reading::Compare, m_frame.Config());
}

void CSafetyCommands::CompareRead(const TaskOutcome& outcome) {
    m_frame.SetMessageText(QString());
    // A failed read showed its message already.
    if (outcome.result != kResultOk)
        return;
    Record(FactsOfJob(HistoryJob::Compare, outcome.config.Link.PortName, outcome.result,
                      outcome.config));
    const ConfigComparison c =
        CompareConfigs(m_frame.Config(), outcome.config, outcome.reported.get());
    auto* dialog = new CCompareDialog(c, &m_frame);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, outcome] {
        if (!m_frame.QueryReplaceForms())
            return;
        ApplyTaskOutcome(m_frame.Config(), outcome);
        m_frame.OnRefreshViews();
        m_frame.UpdateTitle();
    });
    dialog->open();
    Q_EMIT compareDialogShown(dialog);
}

} // namespace corvina
