/*
 * Runs one logger job at a time on a worker thread and carries everything it shows back to the
 * runner's thread through the mailbox. Progress and steps are posted without waiting. Messages and
 * the backup question go through CallOnOwner, which blocks the worker until the owner has run them
 * or the job is abandoned. Start, Stop and the worker share m_bAbandon, m_pStoppedOutcome and the
 * run counter.
 */
#include "jobrunner.h"

#include "sessionlog.h"

#include <memory>
#include <utility>

namespace corvina {

// The job's host on the worker thread: each call of the job becomes a signal of the runner,
// emitted on the runner's thread.
class CJobRunner::CWorkerHost : public CJobHost {
public:
    CWorkerHost(CJobRunner& runner, std::function<QDateTime()> clock)
        : m_Runner(runner), m_Clock(std::move(clock)) {}

    void SetProgress(int percent) override {
        CJobRunner* runner = &m_Runner;
        runner->m_pMailbox->Post([runner, percent] { Q_EMIT runner->progress(percent); });
    }
    void ShowStep(const QString& text) override {
        CJobRunner* runner = &m_Runner;
        runner->m_pMailbox->Post([runner, text] { Q_EMIT runner->step(text); });
    }
    void ShowError(const QString& caption, const QString& text) override {
        CJobRunner* runner = &m_Runner;
        runner->CallOnOwner(
            [runner, caption, text] { Q_EMIT runner->errorMessage(caption, text); });
    }
    bool ContinueWithoutBackup(JobKind kind) override {
        // The bool is shared so that it outlives this frame when an abandon ends the wait before
        // the posted call has run.
        auto goOn = std::make_shared<bool>(false);
        CJobRunner* runner = &m_Runner;
        runner->CallOnOwner(
            [runner, kind, goOn] { Q_EMIT runner->backupQuestion(kind, goOn.get()); });
        // A stop that came while the question was open wins over a yes.
        return *goOn && !m_Runner.m_bAbandon;
    }
    QDateTime LocalTime(CLinkClock& linkClock) override {
        return m_Clock ? m_Clock() : CJobHost::LocalTime(linkClock);
    }

private:
    CJobRunner& m_Runner;
    std::function<QDateTime()> m_Clock;
};

CJobRunner::CJobRunner(QObject* parent) : QObject(parent), m_pMailbox(new CMailbox(this)) {}

CJobRunner::~CJobRunner() {
    Stop();
}

void CJobRunner::SetClock(std::function<QDateTime()> clock) {
    m_Clock = std::move(clock);
}

void CJobRunner::Stop(bool report) {
    if (!m_bRunning) {
        if (m_Worker.joinable())
            m_Worker.join();
        return;
    }
    // The notify happens under the mutex, so a worker in CallOnOwner either sees the flag before
    // it waits or is already waiting and wakes.
    m_bAbandon = true;
    {
        std::lock_guard lock(m_Mutex);
        m_Acknowledged.notify_all();
    }
    if (m_Worker.joinable())
        m_Worker.join();
    m_bRunning = false;
    // A job that ended before noticing the stop left its outcome unmarked; its posted Finish is
    // ignored once m_bRunning is false, so this is its only report.
    std::shared_ptr<JobOutcome> stopped = std::exchange(m_pStoppedOutcome, nullptr);
    if (report && stopped)
        Q_EMIT finished(*stopped);
    m_Lease.Return();
}

bool CJobRunner::Start(JobSettings settings, CPortLease lease) {
    if (m_bRunning)
        return false;
    if (m_Worker.joinable())
        m_Worker.join();
    m_bRunning = true;
    m_Kind = settings.kind;
    m_Lease = std::move(lease);
    m_bAbandon = false;
    m_pStoppedOutcome.reset();
    // Each run gets a number, so a result posted by an earlier worker cannot finish this one.
    const quint64 run = ++m_nRun;
    const QString port = settings.config.Link.PortName;
    auto job = std::make_shared<const JobSettings>(std::move(settings));
    m_Worker =
        std::thread([this, job, run, pacing = m_Pacing, clock = m_Clock, folder = m_LogFolder] {
            CWorkerHost host(*this, clock);
            CCommandExchange exchange(theSerialPort, pacing);
            exchange.SetAbandonFlag(&m_bAbandon);
            CSessionLog log;
            if (!folder.isEmpty())
                log.Open(SessionLogPath(folder, QDate::currentDate()));
            auto outcome = std::make_shared<JobOutcome>(RunLoggerJob(*job, host, exchange, &log));
            if (m_bAbandon)
                outcome->stopped = true;
            // Stop joins this thread before it reads the outcome; a job that
            // ended just before its Stop is reported as it ended.
            m_pStoppedOutcome = outcome;
            if (m_bAbandon)
                return;
            m_pMailbox->Post([this, outcome, run] {
                if (run == m_nRun && m_bRunning)
                    Finish(*outcome);
            });
        });
    Q_EMIT started(m_Kind, port);
    return true;
}

void CJobRunner::Finish(const JobOutcome& outcome) {
    if (m_Worker.joinable())
        m_Worker.join();
    m_bRunning = false;
    Q_EMIT finished(outcome);
    m_Lease.Return();
    if (outcome.kind == JobKind::Retrieve || outcome.kind == JobKind::Reset)
        Q_EMIT refreshRequested();
}

void CJobRunner::CallOnOwner(std::function<void()> call) {
    quint64 done;
    {
        std::lock_guard lock(m_Mutex);
        // The count is taken before posting, so an acknowledgement that comes before the wait
        // begins is still seen.
        done = m_nCallsDone;
    }
    m_pMailbox->Post([this, call = std::move(call)] {
        // A job stopped meanwhile has nobody waiting for the answer.
        if (!m_bAbandon)
            call();
        std::lock_guard lock(m_Mutex);
        ++m_nCallsDone;
        m_Acknowledged.notify_all();
    });
    std::unique_lock lock(m_Mutex);
    m_Acknowledged.wait(lock, [&] { return m_nCallsDone > done || m_bAbandon.load(); });
}

} // namespace corvina
