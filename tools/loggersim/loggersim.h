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

class LoggerSim {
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

    QString LinkPath() const;  // the link the program opens as COM<n>
    QString SlavePath() const; // the pseudo-terminal's own device path
    SimLine Line() const { return line_; }
    // In memory: the clock the port and the logger share; else nullptr.
    CVirtualClock* VirtualClock() const { return virtualClock_.get(); }
    // Like a real line, the simulator drops what nobody reads for about a
    // second, so a program that opens the port late gets no stale rows.

    // Every command received since Start(), its exact bytes with terminator.
    QList<QByteArray> ReceivedCommands() const;
    // The PC's line speed (read from the pseudo-terminal) at the arrival of
    // each command of ReceivedCommands(); 0 where it could not be read.
    QList<int> ReceivedSpeeds() const;
    void ClearReceivedCommands();
    // Waits until at least count commands are logged; false on time-out.
    bool WaitForCommands(qsizetype count, int timeoutMs) const;
    // Called on the worker thread with each command once its terminator is
    // complete. Set it before Start().
    void SetCommandObserver(std::function<void(const QByteArray&)> observer);

    LoggerConfig Config() const;
    // Replaces the whole configuration, serial driver list included. A valid
    // date or time in it also sets the clock.
    void SetConfig(const LoggerConfig& cfg);

    void SetFaults(const SimFaults& faults); // also restarts the stopAfter count
    SimFaults Faults() const;

    // Writes a value row every intervalMs while not in service mode.
    void StartLive(int intervalMs);
    void StopLive();
    // Adds noise of up to this amplitude to every live value (0: none), as a
    // real sensor's readings scatter around their slow course.
    void SetLiveNoise(double amplitude);
    bool IsLive() const;

    // The speed of the logger's PC link as last set by "Serial2"; nominal on a
    // pseudo-terminal unless checkSpeed is set.
    int LineSpeed() const;
    // Sets that speed, as a "Serial2" line taken earlier would have.
    void SetLineSpeed(int bps);
    bool InServiceMode() const;
    int SaveCount() const; // "SaveConfig" commands taken since Start()

    // The logger's clock. It runs at the PC's rate plus its drift; setting
    // it (SetClock, SetClockOffset, a "Date" or "Time" line) keeps the drift.
    QDateTime Clock() const;
    void SetClock(const QDateTime& now);
    // Sets the clock this many seconds ahead of the PC's (negative: behind).
    void SetClockOffset(double seconds);
    // Makes the clock gain this many millionths of a second per second
    // (negative: lose), from now on.
    void SetClockDrift(double ppm);

private:
    void Run();
    // Hands a piece of the logger's output to the pseudo-terminal.
    bool Put(const SimChunk& chunk);
    bool WriteAll(const QByteArray& bytes, bool dropWhenFull);
    bool Pause(int ms);
    int PcSpeed() const;
    bool StartInMemory(const QString& link, QString* error);

    const SimLine line_;
    std::shared_ptr<CVirtualClock> virtualClock_; // in memory only
    std::unique_ptr<SimLinkClock> simClock_;      // in memory only
    SimProtocol core_;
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
