// What the program shows while a logger job runs, and Stop.
//
// From the job's start to its end every configuration form's link panel says
// what the job does and where, with the elapsed time, under its Stop button
// ("Sending line 37 of 176 - 0:12"): Send turns into Stop and Retrieve is
// hidden; "Set Default Config" and Compare with Logger are disabled; the
// status bar says the same. A click that cannot start a task gets its reason
// (Reason()) in the status bar.
#pragma once

#include "jobrunner.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

namespace corvina {

class CMainFrame;

class CBusyState : public QObject {
    Q_OBJECT
public:
    CBusyState(CMainFrame& frame, CJobRunner& runner);

    bool Busy() const { return m_bBusy; }
    // The words shown while busy: the step and the elapsed time.
    QString Text() const;
    // Why a task cannot start now, for the status bar; empty when it can.
    QString Reason() const;

    // Stop: asks first (for a send: that it leaves the logger partly
    // configured); the job then ends within a second with the port closed and
    // its outcome marked stopped.
    void Stop();

private:
    void Show();

    CMainFrame& m_frame;
    CJobRunner& m_runner;
    bool m_bBusy = false;
    QString m_step;
    QString m_port;
    JobKind m_kind = JobKind::Retrieve;
    QElapsedTimer m_clock;
    QTimer m_tick;
};

} // namespace corvina
