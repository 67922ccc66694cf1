#include "clockcommands.h"

#include "activity.h"
#include "clocksetrecord.h"
#include "mainfrm.h"
#include "messagebox.h"
#include "programhistory.h"
#include "shellresources.h"

#include <QAction>

namespace corvina {

namespace {

QString Message(const char* name) {
    return LoadShellResources().Message(QLatin1String(name));
}

// The worker's host: progress is not shown (the task takes a few seconds),
// and messages wait for the user-interface thread, which shows them when the
// task has ended, so the worker never waits for a dialog.
class CCollectingHost : public CTaskHost {
public:
    void SetProgress(int) override {}
    void ShowError(const QString& caption, const QString& text) override {
        messages << caption << text;
    }
    QStringList messages; // caption, text, caption, text...
};

} // namespace

CClockCommands::CClockCommands(CMainFrame& frame, QObject* parent, const QSettings* settings)
    : QObject(parent), m_frame(frame), m_settings(settings) {}

CClockCommands::~CClockCommands() {
    Stop();
}

void CClockCommands::Connect() {
    if (QAction* a = m_frame.CommandAction(ID_LOGGER_CHECK_CLOCK))
        connect(a, &QAction::triggered, this, [this] { OnCheckClock(); });
    if (QAction* a = m_frame.CommandAction(ID_LOGGER_SET_CLOCK))
        connect(a, &QAction::triggered, this, [this] { OnSetClock(); });
    connect(&m_frame, &CMainFrame::taskStopping, this, [this] { Stop(); });
}

void CClockCommands::OnCheckClock() {
    Start(false);
}

void CClockCommands::OnSetClock() {
    Start(true);
}

void CClockCommands::Start(bool set) {
    // The link panel's port and bit rate are what the task uses.
    m_frame.StoreActiveView();
    // Reading is a retrieve's kind of work, setting a send's: closing the
    // program asks about them as about those tasks.
    const uint32_t bit = set ? kActivitySend : kActivityRetrieve;
    uint32_t idle = 0;
    if (m_bRunning || !ActivityFlags.compare_exchange_strong(idle, bit)) {
        m_frame.SetMessageText(Message("clockWhileBusy"));
        return;
    }
    if (m_worker.joinable())
        m_worker.join();
    m_activity = bit;
    m_bRunning = true;
    m_bAbandon = false;
    ClockTaskRequest request;
    request.portName = m_frame.Config().Link.PortName;
    request.portSpeed = m_frame.Config().Link.PortSpeed;
    request.precise = true;
    request.set = set;
    m_frame.SetMessageText(Message(set ? "clockSetting" : "clockReading"));
    const TaskPacing pacing = m_pacing;
    m_worker = std::thread([this, request, pacing, set] {
        CCollectingHost host;
        CCommandExchange exchange(theSerialPort, pacing);
        exchange.SetAbandonFlag(&m_bAbandon);
        const ClockTaskOutcome outcome = RunClockTask(request, host, exchange);
        if (outcome.result < 0)
            return;
        const QStringList messages = host.messages;
        const QString port = request.portName;
        QMetaObject::invokeMethod(
            this, [this, outcome, messages, set, port] { Finish(outcome, messages, set, port); },
            Qt::QueuedConnection);
    });
}

void CClockCommands::Stop() {
    if (!m_worker.joinable())
        return;
    m_bAbandon = true;
    m_worker.join();
    if (m_bRunning) {
        ActivityFlags.fetch_and(~m_activity);
        m_bRunning = false;
    }
}

void CClockCommands::Finish(const ClockTaskOutcome& outcome, const QStringList& messages, bool set,
                            const QString& port) {
    if (!m_bRunning)
        return; // stopped meanwhile
    if (m_worker.joinable())
        m_worker.join();
    m_bRunning = false;
    ActivityFlags.fetch_and(~m_activity);
    QString text;
    const ClockMeasurement& reading = set ? outcome.after : outcome.before;
    if (outcome.result == kResultOk && reading.offset.valid) {
        m_frame.Config().System.LoggerClock = reading.offset;
        text = set ? Message("clockWasSet").arg(ClockOffsetText(reading.offset))
                   : Message("clockReads")
                         .arg(reading.loggerClock.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
                              ClockOffsetText(reading.offset));
        m_frame.UpdateAllViews();
    }
    // Recorded even when the read-back failed: the clock was set all the same.
    if (set && outcome.timeSent) {
        const QString warning = RecordClockSettingInHistory(ProgramHistoryRoot(m_settings),
                                                            {outcome.before.serialNumber, port,
                                                             outcome.after.offset, QDateTime()})
                                    .warning.section(QLatin1Char('\n'), -1);
        if (!warning.isEmpty())
            text = text.isEmpty() ? warning : text + QStringLiteral("  ") + warning;
    }
    m_frame.SetMessageText(text);
    for (qsizetype i = 0; i + 1 < messages.size(); i += 2)
        MessageBoxOk(&m_frame, messages[i], messages[i + 1], MessageIcon::Error);
    Q_EMIT clockReported(text);
}

} // namespace corvina
