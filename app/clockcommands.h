// Logger > Check Clock and Logger > Set Clock: the clock task (clocktask.h)
// on a worker thread of its own. The measured offset goes into the
// configuration's LoggerClock, which the System form shows beside the
// logger's date; the status bar says the result in words. A failure shows
// its message as the logger tasks do; nothing else of the configuration
// changes. A setting of the clock is recorded in the program's station
// history (clocksetrecord.h) when the task has ended.
#pragma once

#include "clocktask.h"

#include <QObject>
#include <QSettings>
#include <QStringList>

#include <atomic>
#include <thread>

namespace corvina {

class CMainFrame;

// Command identifiers of the menu entries (resources/shell.json).
enum ClockCommand : int {
    ID_LOGGER_CHECK_CLOCK = 32795,
    ID_LOGGER_SET_CLOCK = 32796,
};

class CClockCommands : public QObject {
    Q_OBJECT
public:
    // settings names the station history (see programhistory.h).
    explicit CClockCommands(CMainFrame& frame, QObject* parent = nullptr,
                            const QSettings* settings = nullptr);
    // A clock task still running is abandoned and waited for.
    ~CClockCommands() override;

    // Connects the menu entries and the frame's stop request.
    void Connect();

    // Start the task on the link panel's port and bit rate; refused, with
    // the reason in the status bar, while another task runs. Check Clock
    // waits for the logger's second to change (a precise reading).
    void OnCheckClock();
    void OnSetClock();

    bool IsRunning() const { return m_bRunning; }
    // Only tests change the protocol's pacing.
    void SetPacing(const TaskPacing& pacing) { m_pacing = pacing; }

Q_SIGNALS:
    // The task ended and its result was taken over; text is what the status
    // bar shows (empty after a failure).
    void clockReported(const QString& text);

private:
    void Start(bool set);
    void Stop();
    void Finish(const ClockTaskOutcome& outcome, const QStringList& messages, bool set,
                const QString& port);

    CMainFrame& m_frame;
    const QSettings* m_settings = nullptr;
    TaskPacing m_pacing;
    std::thread m_worker;
    std::atomic<bool> m_bAbandon{false};
    bool m_bRunning = false;
    uint32_t m_activity = 0;
};

} // namespace corvina
