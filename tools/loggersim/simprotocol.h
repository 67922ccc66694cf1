// The simulated logger's side of the command protocol, without a line: the
// PC's bytes go in through Feed(), the logger's bytes come out through an
// output function, and every reading of time goes to the clock given at
// construction. LoggerSim puts a pseudo-terminal and real time around it;
// an in-memory line (simmemoryline.h) puts the program's port around it.
//
// Wire behaviour (bytes as the PC sees them, each command ended by CR):
//   - Every command is echoed (its bytes up to the CR) before the answer.
//   - "\r": answers LF, so the PC sees CR LF. Stays in the current mode.
//   - "Exit\r": leaves service mode; answers CR LF.
//   - "Service\r": enters service mode; answers "\r\nService mode started\r\n".
//   - Outside service mode every other command gets only its echo and CR LF.
//   - In service mode:
//       queries "?" (which also reports the clock), "SerialDriver?", "Config1?" ... "Config5?",
//       "EarlyWarning?", "Modem?", "System?": "\r\n", the answer lines (see
//       simanswers.h), each ended by CR LF, then "OK\r\n";
//       "SaveConfig", "SetDefaultConfig" (restores the factory configuration)
//       and every configuration line: "\r\nOK\r\n";
//       "Serial2 <bps>": stored, becomes the line speed; nothing is sent back,
//       not even the echo, as the answer would go out at the new speed;
//       anything else: "\r\nUnknown command\r\n".
//   Outside service mode, with live rows on, a value row every interval (see
//   SimLiveRow), cut into pieces like the answers when pieceBytes is set.
//   An LF that follows a command's CR within kLfGraceMs belongs to that
//   command's terminator.
//
// Every member function is thread-safe. Feed(), Poll() and End() belong to
// the one thread that plays the line; they call the output function and the
// command observer without holding the protocol's lock.
#pragma once

#include "loggerconfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>

namespace corvina {

// Misbehaviour for tests. The default is a well-behaved logger.
struct SimFaults {
    bool silent = false;     // read and log commands, send nothing at all
    int stopAfter = -1;      // answer this many commands, then fall silent; -1: never
    int delayMs = 0;         // wait this long before each answer
    int pieceBytes = 0;      // > 0: send answers in pieces of this many bytes ...
    int piecePauseMs = 0;    // ... with this pause between pieces
    int garbageEvery = 0;    // > 0: after every this many answer bytes, one byte the
                             // PC must drop (control or non-ASCII, never CR or LF)
    int oversizeBytes = 0;   // > 0: this many filler bytes (lines of dots) between
                             // the echo and the rest of every answer
    bool checkSpeed = false; // ignore input while the PC's line speed differs
                             // from the simulator's, as a real line would garble it
    // Configuration lines that start with one of these texts are acknowledged
    // with "OK" as usual but not stored: a logger that loses what it took.
    QList<QByteArray> unstoredLines;
};

// Where the simulated logger reads the time.
class SimClock {
public:
    virtual ~SimClock() = default;
    // A steady count of milliseconds: never jumps, never goes back.
    virtual qint64 SteadyMs() = 0;
    // The PC's calendar time, milliseconds since 1970 UTC.
    virtual qint64 EpochMs() = 0;
};

// The computer's own clocks.
SimClock& RealSimClock();

// A piece of what the logger sends: wait pauseMs, then send bytes. An answer
// or a live row may come as several pieces; liveRow tells a row's pieces
// (which a line may drop when nobody reads them) from an answer's.
struct SimChunk {
    int pauseMs = 0;
    QByteArray bytes;
    bool liveRow = false;
};

class SimProtocol {
public:
    // Hands one piece to the line. False when the line cannot take it (its
    // pause was cut short, or nobody reads): the rest of that answer is not
    // offered.
    using Output = std::function<bool(const SimChunk&)>;

    // How long an LF may lag behind its CR and still count as its terminator.
    static constexpr int kLfGraceMs = 20;
    // A command longer than this without a CR is not a command any logger
    // takes; it is logged and dropped so a stream of garbage cannot grow
    // without bound.
    static constexpr qsizetype kMaxCommandBytes = 4096;

    explicit SimProtocol(SimClock& clock = RealSimClock());
    SimProtocol(const SimProtocol&) = delete;
    SimProtocol& operator=(const SimProtocol&) = delete;

    SimClock& Clock() const { return m_Clock; }

    // A line comes up (the logger is plugged in): outside service mode, an
    // empty command log, no saves counted, the time switched on starting now.
    // The configuration, faults, clock and live settings stay.
    void Begin();
    // Takes the PC's bytes. pcSpeed is the PC's line speed while they came
    // (0: not known; then checkSpeed lets everything in).
    void Feed(const char* data, qsizetype size, int pcSpeed, const Output& output);
    // Does what is due by now without input: a command whose LF did not come
    // in time is complete; a live row whose time has come goes out.
    void Poll(const Output& output);
    // The line goes down: a command still waiting for its LF is complete.
    void End();
    // When Poll() next has something to do, in SteadyMs(); the largest
    // qint64 when nothing is due without input.
    qint64 NextDueMs() const;

    // Every command received since Begin(), its exact bytes with terminator.
    QList<QByteArray> ReceivedCommands() const;
    // The PC's line speed given with each command of ReceivedCommands().
    QList<int> ReceivedSpeeds() const;
    void ClearReceivedCommands();
    // Waits (in real time) until at least count commands are logged; false
    // on time-out.
    bool WaitForCommands(qsizetype count, int timeoutMs) const;
    // Called with each command once its terminator is complete. Takes effect
    // at the next Begin().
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

    // The speed of the logger's PC link as last set by "Serial2".
    int LineSpeed() const;
    // Sets that speed, as a "Serial2" line taken earlier would have.
    void SetLineSpeed(int bps);
    bool InServiceMode() const;
    int SaveCount() const; // "SaveConfig" commands taken since Begin()

    // The logger's clock: the PC's calendar time plus an offset and a drift.
    QDateTime LoggerClock() const;
    void SetLoggerClock(const QDateTime& now);
    // Sets the clock this many seconds ahead of the PC's (negative: behind).
    void SetClockOffset(double seconds);
    // Makes the clock gain this many millionths of a second per second
    // (negative: lose), from now on.
    void SetClockDrift(double ppm);

private:
    void CompleteCommand();
    void HandleLine(const QByteArray& line, const Output& output);
    void Send(QByteArray bytes, const Output& output);
    bool PcSpeedMatchesLocked(int pcSpeed) const;
    void SetClockFromConfigLocked(bool date, bool time);
    QDateTime ClockLocked(qint64 pcMs) const;
    void SetClockLocked(const QDateTime& clock, qint64 pcMs);

    SimClock& m_Clock;
    mutable std::mutex mutex_;
    mutable std::condition_variable commandsChanged_;
    LoggerConfig cfg_;
    SimFaults faults_;
    QList<QByteArray> commands_;
    QList<int> speeds_; // one per command
    // The clock is the PC's time (ms since 1970) plus clockOffsetMs_ at
    // clockRefMs_, plus the drift since then.
    double clockOffsetMs_ = 0;
    qint64 clockRefMs_ = 0;
    double clockDriftPpm_ = 0;
    int lineSpeed_ = 115200;
    bool service_ = false;
    int saveCount_ = 0;
    int liveIntervalMs_ = 0;
    double liveNoise_ = 0;
    int commandsSinceFaults_ = 0;
    std::function<void(const QByteArray&)> observer_;

    // The line's thread only.
    QByteArray pending_;     // bytes of the command being received
    QByteArray lastCommand_; // complete but an LF may still follow its CR
    bool lfMayFollow_ = false;
    qint64 lastCrAtMs_ = 0;
    qint64 startedAtMs_ = 0;
    qint64 liveSample_ = 0;
    int liveInterval_ = 0; // the interval the next row was timed with
    qint64 nextLiveAtMs_ = 0;
    std::function<void(const QByteArray&)> runObserver_;
};

} // namespace corvina
