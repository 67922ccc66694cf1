// How long the logger has left a command unanswered, for the words a job
// shows while it waits ("Waiting for the logger on COM7: no answer for 3 s").
//
// Contract:
//   - The exchange makes one CAnswerWait per command: Sent() when the command
//     went out (the first attempt starts the count; a repeat keeps it), Read()
//     after every read of its answer.
//   - The report is called with the whole seconds of silence (1, 2, 3, ...)
//     each time that number grows, from 1 s on; bytes that come back start
//     the silence anew and, when silence had been reported, report 0.
//   - The wait ends with the command (its destructor): 0 is reported then if
//     any silence was. Every report comes on the exchange's thread.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

namespace corvina {

using AnswerWaitReport = std::function<void(int silentSeconds)>;

class CAnswerWait {
public:
    using Clock = std::chrono::steady_clock;

    explicit CAnswerWait(const AnswerWaitReport& report) : m_Report(report) {}
    ~CAnswerWait();
    CAnswerWait(const CAnswerWait&) = delete;
    CAnswerWait& operator=(const CAnswerWait&) = delete;

    void Sent(Clock::time_point now = Clock::now());
    // A read of the answer got `bytes` bytes.
    void Read(uint32_t bytes, Clock::time_point now = Clock::now());

    // The seconds of silence reported last; 0 while none is.
    int Reported() const { return m_nReported; }

private:
    void Report(int seconds);

    const AnswerWaitReport& m_Report;
    Clock::time_point m_Since;
    bool m_bStarted = false;
    int m_nReported = 0;
};

// The words for a logger silent for `seconds` on port.
QString AnswerWaitText(const QString& port, int seconds);

} // namespace corvina
