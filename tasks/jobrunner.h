// Runs logger jobs (RunLoggerJob) on a worker thread for a program with an
// event loop; everything the user sees comes back to the runner's own thread
// (the user-interface thread) as signals.
//
// Contract (every signal is emitted on the runner's thread):
//   - progress(percent), step(text): what the job does; show them.
//   - errorMessage(caption, text): show a modal message box in a slot
//     connected directly; the worker waits until every slot has returned.
//   - backupQuestion(kind, goOn): the backup read failed; set *goOn to run the
//     task without a backup (a modal question, connected directly).
//   - finished(outcome): the job ended. The lease is returned after every slot
//     has returned, so no other job starts before the result is taken over;
//     then refreshRequested() follows a retrieve or reset.
// Only one job runs at a time: Start takes the port's lease with it.
#pragma once

#include "loggerjob.h"
#include "mailbox.h"
#include "portlease.h"

#include <QDateTime>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace corvina {

class CJobRunner : public QObject {
    Q_OBJECT
public:
    explicit CJobRunner(QObject* parent = nullptr);
    // Stops a running job as Stop does.
    ~CJobRunner() override;

    void SetClock(std::function<QDateTime()> clock);
    // Only tests change the protocol's pacing.
    void SetPacing(const TaskPacing& pacing) { m_Pacing = pacing; }
    // While set, every job appends its transcript to the day's log in folder.
    void SetSessionLogFolder(const QString& folder) { m_LogFolder = folder; }

    // Starts the job on a worker thread with lease; false (and the lease goes
    // back) while a job runs.
    bool Start(JobSettings settings, CPortLease lease);
    bool IsRunning() const { return m_bRunning; }
    // The kind of the running job.
    JobKind Kind() const { return m_Kind; }

    // Stops a running job and waits for its worker: it ends at its next sleep
    // or read with the port closed and shows no further message. With
    // report, finished() follows with the outcome marked stopped (and the
    // lease goes back after it); without, nothing follows. Does nothing when
    // no job runs.
    void Stop(bool report = false);

Q_SIGNALS:
    // A job started on port.
    void started(corvina::JobKind kind, const QString& port);
    void progress(int percent);
    void step(const QString& text);
    void errorMessage(const QString& caption, const QString& text);
    void backupQuestion(corvina::JobKind kind, bool* goOn);
    void finished(const corvina::JobOutcome& outcome);
    void refreshRequested();

private:
    class CWorkerHost;

    void Finish(const JobOutcome& outcome);
    // Runs call on the runner's thread and waits for it (unless stopped).
    void CallOnOwner(std::function<void()> call);

    TaskPacing m_Pacing;
    QString m_LogFolder;
    std::function<QDateTime()> m_Clock;
    std::thread m_Worker;
    bool m_bRunning = false; // runner's thread only
    JobKind m_Kind = JobKind::Retrieve;
    CPortLease m_Lease;
    quint64 m_nRun = 0;

    std::atomic<bool> m_bAbandon{false};
    std::mutex m_Mutex;
    std::condition_variable m_Acknowledged;
    quint64 m_nCallsDone = 0;                      // guarded by m_Mutex
    std::shared_ptr<JobOutcome> m_pStoppedOutcome; // set by the worker after a stop
    CMailbox* m_pMailbox;
};

} // namespace corvina
