/*
 * Counts the whole seconds since a command went out or bytes last arrived, and calls the report
 * only when that count changes. Read raises the count, and arriving bytes or the destructor bring
 * it back to 0. Report drops any call that repeats the last value.
 */
#include "answerwait.h"

namespace corvina {

CAnswerWait::~CAnswerWait() {
    Report(0);
}

void CAnswerWait::Sent(Clock::time_point now) {
    if (m_bStarted)
        return;
    m_bStarted = true;
    m_Since = now;
}

void CAnswerWait::Read(uint32_t bytes, Clock::time_point now) {
    if (!m_bStarted)
        return;
    if (bytes > 0) {
        m_Since = now;
        Report(0);
        return;
    }
    const auto silent = std::chrono::duration_cast<std::chrono::seconds>(now - m_Since);
    // The seconds are truncated, so 2.9 s of silence reports 2, and only once.
    if (silent.count() > m_nReported)
        Report(int(silent.count()));
}

void CAnswerWait::Report(int seconds) {
    if (seconds == m_nReported)
        return;
    m_nReported = seconds;
    if (m_Report)
        m_Report(seconds);
}

QString AnswerWaitText(const QString& port, int seconds) {
    return QStringLiteral("Waiting for the logger on %1: no answer for %2 s")
        .arg(port)
        .arg(seconds);
}

} // namespace corvina
