/*
 * Runs one logger task at a time on a std::thread. Start copies the config and settings into the
 * worker's lambda; the worker runs RunLoggedTask with a CWorkerHost and posts progress, messages
 * and the outcome through the mailbox to the runner's thread. An error message blocks the worker
 * on the condition variable until the posted call has emitted it and raised the shown count. Stop
 * sets the abandon flag, wakes that wait, joins the worker and clears the activity bit; the run
 * counter drops outcomes from runs that were stopped.
 */
#include "taskrunner.h"

#include "activity.h"
#include "sessionlog.h"

#include <QMetaObject>

#include <memory>
#include <utility>

namespace corvina {

class CTaskRunner::CWorkerHost : public CTaskHost {
public:
    CWorkerHost(CTaskRunner& runner, std::function<QDateTime()> clock)
        : m_Runner(runner), m_Clock(std::move(clock)) {}

    void SetProgress(int percent) override {
        // The posted call captures the runner, not the host: the host lives on the worker's stack
        // and may be destroyed before the mailbox runs the call.
        CTaskRunner* runner = &m_Runner;
        runner->m_pMailbox->Post([runner, percent] { Q_EMIT runner->progress(percent); });
    }

    void ShowError(const QString& caption, const QString& text) override {
        m_Runner.ShowErrorFromWorker(caption, text);
    }

    QDateTime LocalTime() override { return m_Clock ? m_Clock() : QDateTime::currentDateTime(); }

private:
    CTaskRunner& m_Runner;
    std::function<QDateTime()> m_Clock;
};

CTaskRunner::CTaskRunner(QObject* parent) : QObject(parent), m_pMailbox(new CMailbox(this)) {}

CTaskRunner::~CTaskRunner() {
    Stop();
}

void CTaskRunner::Stop() {
    // The flag is set before the notify so a worker waiting in ShowErrorFromWorker finds it true
    // in its predicate; notifying under the lock stops the wake from falling between that check
    // and the wait.
    m_bAbandon = true;
    {
        std::lock_guard lock(m_Mutex);
        m_Acknowledged.notify_all();
    }
    if (m_Worker.joinable())
        m_Worker.join();
    // When no task is running, Finish has already cleared the bit.
    if (m_bRunning)
        ActivityFlags.fetch_and(~ActivityBitOf(m_Task));
    m_bRunning = false;
}

void CTaskRunner::SetClock(std::function<QDateTime()> clock) {
    m_Clock = std::move(clock);
}

bool CTaskRunner::Start(LoggerTaskKind task, const LoggerConfig& config) {
    if (m_bRunning)
        return false;
    // A worker that is done but still waiting for its Finish must be joined before the std::thread
    // is reassigned, because assigning to a joinable thread terminates the program.
    if (m_Worker.joinable())
        m_Worker.join();
    m_bRunning = true;
    m_Task = task;
    m_bAbandon = false;
    const quint64 run = ++m_nRun;
    auto start = std::make_shared<const LoggerConfig>(config);
    // The label serves this run only; the member is emptied for the next Start.
    const QString label = std::exchange(m_LogLabel, QString());
    m_Worker = std::thread(
        [this, task, start, run, pacing = m_Pacing, clock = m_Clock, folder = m_LogFolder, label] {
            CWorkerHost host(*this, clock);
            CCommandExchange exchange(theSerialPort, pacing);
            exchange.SetAbandonFlag(&m_bAbandon);
            CSessionLog log;
            if (!folder.isEmpty())
                log.Open(SessionLogPath(folder, QDate::currentDate()));
            TaskOutcome outcome = RunLoggedTask(task, *start, host, exchange, &log, label);
            if (m_bAbandon)
                return;
            // Should the runner be going away meanwhile, its destructor waits for
            // this thread and the posted call dies with the object.
            m_pMailbox->Post([this, outcome = std::move(outcome), run] {
                // An outcome posted before a Stop, or from an earlier run, finds a different run
                // number or m_bRunning false and is dropped.
                if (run == m_nRun && m_bRunning)
                    Finish(outcome);
            });
        });
    return true;
}

void CTaskRunner::Finish(const TaskOutcome& outcome) {
    // The worker posted this call as its last step, so the join only waits for it to return.
    if (m_Worker.joinable())
        m_Worker.join();
    m_bRunning = false;
    Q_EMIT finished(outcome);
    // The bit is cleared only after every finished slot has returned, as the header requires.
    ActivityFlags.fetch_and(~ActivityBitOf(outcome.task));
    if (outcome.task != LoggerTaskKind::Send)
        Q_EMIT refreshRequested();
}

void CTaskRunner::ShowErrorFromWorker(const QString& caption, const QString& text) {
    // Snapshot of the count: with shown 3, the wait below ends once this message's posted call
    // raises it to 4.
    quint64 shown;
    {
        std::lock_guard lock(m_Mutex);
        shown = m_nMessagesShown;
    }
    m_pMailbox->Post([this, caption, text] {
        // A task stopped meanwhile has nobody waiting for the answer.
        if (!m_bAbandon)
            Q_EMIT errorMessage(caption, text);
        // The count is raised even for an abandoned task, which keeps the worker's predicate
        // consistent.
        std::lock_guard lock(m_Mutex);
        ++m_nMessagesShown;
        m_Acknowledged.notify_all();
    });
    std::unique_lock lock(m_Mutex);
    // The worker wakes either when this message is acknowledged or when the task is abandoned.
    m_Acknowledged.wait(lock, [&] { return m_nMessagesShown > shown || m_bAbandon.load(); });
}

} // namespace corvina
