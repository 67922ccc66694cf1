// A simulated data logger on a pseudo-terminal, offered to the program as a
// COM port: the test peer of the serial port and the logger tasks, and a
// logger to try the program with when there is no hardware.
//
// Start() opens a pseudo-terminal and links its slave side at
// PortLinkPath(port); a worker thread then plays the logger's side of the
// command protocol until Stop(). Every getter and setter is thread-safe and may
// be called while the simulator runs; the configuration it holds survives
// Stop() and Start() like a logger's memory survives a power cycle.
//
// The protocol it plays is SimProtocol's (simprotocol.h); this class adds
// the pseudo-terminal, the worker thread and real time.
#pragma once

#include "loggerconfig.h"
#include "simmemoryline.h"
#include "simprotocol.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace corvina {

// Where the simulated logger meets the program's port.
enum class SimLine {
    // A pseudo-terminal, in real time, for every program on the machine.
    PseudoTerminal,
    // An in-memory line (simmemoryline.h) for the ports of this process, on a
    // virtual clock that the port and the logger share: waits end at once.
    InMemory,
};

namespace detail {
// The clocks an in-memory logger shares with the port. A base of LoggerSim so
// that they exist before the protocol that reads them.
struct LoggerSimClocks {
    explicit LoggerSimClocks(SimLine line);
    SimClock& ProtocolClock();

    std::shared_ptr<CVirtualClock> virtualClock_; // in memory only
    std::unique_ptr<SimLinkClock> simClock_;      // in memory only
};
} // namespace detail

class LoggerSim : private detail::LoggerSimClocks, private SimProtocol {
public:
    explicit LoggerSim(SimLine line = SimLine::PseudoTerminal);
    ~LoggerSim();
    LoggerSim(const LoggerSim&) = delete;
    LoggerSim& operator=(const LoggerSim&) = delete;

    // Opens the pseudo-terminal and offers it as COM<portNumber>. False, with a
    // message in *error, when it is already running, the pseudo-terminal cannot
    // be made or the link cannot be placed (another logger already offers that
    // port). Starts outside service mode with an empty command log.
    bool Start(int portNumber, QString* error = nullptr);
    // Ends the worker, removes the link and closes the pseudo-terminal. In
    // memory, the port's open line fails from now on as an unplugged one.
    void Stop();
    bool IsRunning() const;
    // In memory: the cable is pulled in the port's write that completes the
    // logger's `commands`-th command since Start() (or since the command log
    // was cleared), before any answer to it, and `pulled` is called there
    // (on the port's thread, inside the line: it must not use the port).
    // The line then fails as after Stop() until Stop() and Start(). False on
    // a pseudo-terminal or when not running: pull it there with Stop().
    bool PullCableAfter(qsizetype commands, std::function<void()> pulled = {});

    QString LinkPath() const;  // the link the program opens as COM<n>
    QString SlavePath() const; // the pseudo-terminal's own device path
    SimLine Line() const { return line_; }
    // In memory: the clock the port and the logger share; else nullptr.
    CVirtualClock* VirtualClock() const { return virtualClock_.get(); }
    // Like a real line, the simulator drops what nobody reads for about a
    // second, so a program that opens the port late gets no stale rows.

    // What the logger took and holds, as the protocol keeps it (simprotocol.h):
    // the command log (cleared at every Start()), the configuration, the
    // faults, the live rows, the line speed (nominal on a pseudo-terminal
    // unless checkSpeed is set), service mode and the saves since Start(). A
    // command observer is set before Start().
    using SimProtocol::ClearReceivedCommands;
    using SimProtocol::Config;
    using SimProtocol::Faults;
    using SimProtocol::InServiceMode;
    using SimProtocol::IsLive;
    using SimProtocol::LineSpeed;
    using SimProtocol::ReceivedCommands;
    using SimProtocol::ReceivedSpeeds;
    using SimProtocol::SaveCount;
    using SimProtocol::SetCommandObserver;
    using SimProtocol::SetConfig;
    using SimProtocol::SetFaults;
    using SimProtocol::SetLineSpeed;
    using SimProtocol::SetLiveNoise;
    using SimProtocol::StartLive;
    using SimProtocol::StopLive;
    using SimProtocol::WaitForCommands;

    // The logger's clock. It runs at the PC's rate plus its drift; setting
    // it (SetClock, SetClockOffset, a "Date" or "Time" line) keeps the drift.
    QDateTime Clock() const { return LoggerClock(); }
    void SetClock(const QDateTime& now) { SetLoggerClock(now); }
    using SimProtocol::SetClockDrift;
    using SimProtocol::SetClockOffset;

private:
    void Run();
    // Hands a piece of the logger's output to the pseudo-terminal.
    bool Put(const SimChunk& chunk);
    bool WriteAll(const QByteArray& bytes, bool dropWhenFull);
    bool Pause(int ms);
    int PcSpeed() const;
    bool StartInMemory(const QString& link, QString* error);

    const SimLine line_;
    std::shared_ptr<SimMemoryEnd> memoryEnd_; // while running in memory

    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::thread thread_;
    int masterFd_ = -1;
    int slaveFd_ = -1;
    QString slavePath_;
    QString linkPath_;
    qint64 lastDrainedMs_ = 0; // worker thread only
};

} // namespace corvina
