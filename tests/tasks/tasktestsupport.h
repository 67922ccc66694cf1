// Shared pieces of the task tests: a private ports folder per test process,
// a host that records what a task shows, and a simulated logger offered as a
// COM port.
#pragma once

#include "loggersim.h"
#include "loggertasks.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <mutex>
#include <ostream>
#include <vector>

void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QByteArray& bytes, std::ostream* os);

namespace corvina::test {

inline constexpr int kSimPort = 7;
// A port number that names no device in the private ports folder.
inline constexpr int kMissingPort = 200;

// The logger protocol's own pacing, and a compressed one for tests that must
// walk the long failure paths (every line tried three times). The compressed
// one still gives an answering logger 200 ms per attempt.
inline constexpr TaskPacing kProtocolPacing{};
inline constexpr TaskPacing kQuickPacing{{2, 0, 20, 0, 0}, 2};
inline constexpr TaskPacing kQuickSilentPacing{{1, 0, 1, 0, 0}, 2};
// The protocol's read time-outs with its pauses compressed: for ways through
// a real device server, where a loaded machine may hold an answer back for
// longer than the compressed time-outs allow.
inline constexpr TaskPacing kQuickPausesPacing{TaskPacing{}.Timeouts, 2};

struct ShownMessage {
    QString caption;
    QString text;
};

// Records progress and messages; the clock reads a fixed time.
class RecordingHost : public CTaskHost {
public:
    void SetProgress(int percent) override;
    void ShowError(const QString& caption, const QString& text) override;
    QDateTime LocalTime(CLinkClock& linkClock) override;

    void SetClock(const QDateTime& now) { m_Now = now; }
    std::vector<int> Progress() const;
    std::vector<ShownMessage> Messages() const;

private:
    mutable std::mutex m_Mutex;
    std::vector<int> m_Progress;
    std::vector<ShownMessage> m_Messages;
    QDateTime m_Now = QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7));
};

// The clock the simulated logger and the port run on: the real one for a
// pseudo-terminal, the virtual one in memory.
CLinkClock& ProtocolClock(const LoggerSim& sim);

// Milliseconds since its construction on the clock the simulated logger and
// the port run on: the real one for a pseudo-terminal, the virtual one in
// memory. Reads like a started QElapsedTimer.
class ProtocolTimer {
public:
    explicit ProtocolTimer(const LoggerSim& sim);
    qint64 elapsed() const;

private:
    CLinkClock& m_Clock;
    CLinkClock::TimePoint m_Start;
};

// A simulated logger on COM<kSimPort>, and a configuration whose link
// settings lead to it. On a pseudo-terminal at the protocol's real pace, or
// in memory, where the waits pass at once on the port's and the logger's
// shared virtual clock.
class SimulatedLogger : public testing::Test {
protected:
    explicit SimulatedLogger(SimLine line = SimLine::PseudoTerminal) : m_Sim(line) {}

    // In memory, except for the running test when its name holds one of
    // these words: tests where another process holds the port, or another
    // thread pulls the cable while the task runs, need real time and a
    // real terminal.
    static SimLine InMemoryExcept(std::initializer_list<const char*> onTheLine);

    void SetUp() override;
    void TearDown() override;

    // The configuration the forms would hold, pointing at the simulator.
    LoggerConfig LinkedConfig(const QString& speed = QStringLiteral("115200")) const;

    // The configuration the forms would hold with two outputs whose live rows
    // the logger writes: Temp with its maximum, and Hum.
    LoggerConfig LiveOutputs(const QString& dataFormat) const;
    // Has the logger hold cfg's outputs and data format and write a value row
    // every intervalMs.
    void StartLiveRows(const LoggerConfig& cfg, int intervalMs);

    // Runs a task as the worker thread would, on this thread.
    TaskOutcome Run(LoggerTaskKind task, const LoggerConfig& cfg,
                    const TaskPacing& pacing = kProtocolPacing);

    // The commands the simulator received, as text.
    QList<QByteArray> Wire() const { return m_Sim.ReceivedCommands(); }

    LoggerSim m_Sim;
    RecordingHost m_Host;
};

// The lines a send writes after the handshake up to the second "EWS 0", in
// the logger's order: the key lines, the channels (polynomials from P16
// down), the modem addresses and the SMS centre.
QList<QByteArray> ConfigurationLinesOnWire(const LoggerConfig& cfg);
// The SMS number lines 1 to 16.
QList<QByteArray> SmsLinesOnWire(const LoggerConfig& cfg);

// A child process that holds COM<port> open until it ends.
class PortHolder {
public:
    explicit PortHolder(int port);
    ~PortHolder();
    bool Holding() const { return m_bHolding; }
    int Pid() const { return m_nChild; }

private:
    int m_nChild = -1;
    int m_nRelease = -1;
    bool m_bHolding = false;
};

} // namespace corvina::test
