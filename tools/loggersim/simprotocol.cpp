/*
 * Implements the simulated logger's command protocol. Feed() cuts the PC's bytes into commands at
 * each CR and logs them. HandleLine() picks the answer from the mode, the configuration and the
 * faults, and Send() applies oversize filler, garbage bytes and piece splitting before handing
 * chunks to the output function. Poll() completes a command whose LF never came and emits live
 * rows on their schedule, while NextDueMs() tells the line when Poll() next has work. State other
 * threads read (configuration, faults, command log, clock settings) sits under mutex_, while the
 * pending command, LF wait and live timing belong to the line's thread alone.
 */
#include "simprotocol.h"

#include "configfields.h"
#include "configparser.h"
#include "simanswers.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace corvina {

namespace {

// Shared by SaveConfig, SetDefaultConfig and every accepted configuration line.
const QByteArray kOk = QByteArrayLiteral("\r\nOK\r\n");

// Reads the machine's steady clock for SteadyMs and Qt's wall clock for EpochMs; RealSimClock()
// hands out one function-local static instance.
class RealClock : public SimClock {
public:
    qint64 SteadyMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    qint64 EpochMs() override { return QDateTime::currentMSecsSinceEpoch(); }
};

// The leading decimal digits of a text, 0 when there are none.
int LeadingNumber(const QString& text) {
    // Stops once value passes 100000000, so value * 10 + digit stays within int. For example, "
    // 115200 baud" trims to "115200 baud" and gives 115200, while "x5" gives 0.
    int value = 0;
    for (QChar c : text.trimmed()) {
        if (!c.isDigit() || value > 100000000)
            break;
        value = value * 10 + c.digitValue();
    }
    return value;
}

// A prefix match against each listed text; with an empty list nothing is unstored.
bool IsUnstored(const SimFaults& faults, const QByteArray& text) {
    return std::any_of(faults.unstoredLines.begin(), faults.unstoredLines.end(),
                       [&](const QByteArray& start) { return text.startsWith(start); });
}

// Words that begin a configuration line the logger takes: the keys and
// channel letters of the configuration's lines, and the keys the logger
// takes that no file carries. Logger-only keys (SN, Version, SystemOnTime)
// are reported, never set.
bool IsConfigLine(const QByteArray& text) {
    // The word is the text before the first blank. A text with no blank, or one that starts with a
    // blank, is never a configuration line, and Fixed-shape lines never match.
    static const char* const kLoggerKeys[] = {"DisplaySize", "Time", "Date"};
    const qsizetype blank = text.indexOf(' ');
    if (blank <= 0)
        return false;
    const QLatin1String word(text.constData(), blank);
    for (const ConfigLine& line : ConfigLines()) {
        if (line.shape != LineShape::Fixed && word == QLatin1String(line.text))
            return true;
    }
    for (const char* key : kLoggerKeys) {
        if (word == QLatin1String(key))
            return true;
    }
    return false;
}

// Whole 80-byte lines (78 dots plus CR LF), rounded up. A request for 100 bytes gives 2 lines, 160
// bytes.
QByteArray Filler(int bytes) {
    const QByteArray line = QByteArray(78, '.') + "\r\n";
    QByteArray out;
    while (out.size() < bytes)
        out += line;
    return out;
}

// Bytes a PC drops from an answer: control characters other than CR and LF,
// DEL and everything above ASCII.
QByteArray WithGarbage(const QByteArray& bytes, int every) {
    // After every `every` input bytes, the next byte of the eight-byte cycle is inserted. With
    // every = 3, "ABCDEFG" becomes "ABC", g0, "DEF", g1, "G". The reserve counts exactly those
    // inserts, and the caller only passes every > 0.
    static const char kGarbage[] = {'\x00', '\x07', '\x1b', '\x7f', '\x80', '\xc3', '\xff', '\x01'};
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / every + 1);
    int n = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if ((i + 1) % every == 0)
            out += kGarbage[n++ % sizeof kGarbage];
    }
    return out;
}

// HandleLine increments the count before asking, so stopAfter 2 answers commands 1 and 2 and mutes
// the third; stopAfter 0 mutes the first.
bool Muted(const SimFaults& faults, int commandsSinceFaults) {
    return faults.silent || (faults.stopAfter >= 0 && commandsSinceFaults > faults.stopAfter);
}

} // namespace

SimClock& RealSimClock() {
    static RealClock clock;
    return clock;
}

// The starting line speed comes from the factory configuration's Serial2 text, replacing the
// member's default.
SimProtocol::SimProtocol(SimClock& clock) : m_Clock(clock), cfg_(SimFactoryConfig()) {
    lineSpeed_ = LeadingNumber(cfg_.System.Serial2);
}

// Shared state is reset under the lock, and the observer is copied into runObserver_ here, which
// is why SetCommandObserver waits for the next Begin(). Line-thread state is reset outside the
// lock; startedAtMs_ is the base of the up-time reported in query answers.
void SimProtocol::Begin() {
    {
        std::lock_guard lock(mutex_);
        commands_.clear();
        speeds_.clear();
        service_ = false;
        saveCount_ = 0;
        commandsSinceFaults_ = 0;
        runObserver_ = observer_;
    }
    pending_.clear();
    lastCommand_.clear();
    lfMayFollow_ = false;
    startedAtMs_ = m_Clock.SteadyMs();
    liveSample_ = 0;
    liveInterval_ = 0;
}

// Without this, a command still waiting for its LF when the line drops would never reach the
// observer.
void SimProtocol::End() {
    if (lfMayFollow_)
        CompleteCommand();
    runObserver_ = nullptr;
}

QList<QByteArray> SimProtocol::ReceivedCommands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

QList<int> SimProtocol::ReceivedSpeeds() const {
    std::lock_guard lock(mutex_);
    return speeds_;
}

void SimProtocol::ClearReceivedCommands() {
    std::lock_guard lock(mutex_);
    commands_.clear();
    speeds_.clear();
}

// Feed() notifies after each logged command; the predicate guards against spurious wake-ups and
// gives the result on time-out.
bool SimProtocol::WaitForCommands(qsizetype count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return commandsChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return commands_.size() >= count; });
}

void SimProtocol::SetCommandObserver(std::function<void(const QByteArray&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

LoggerConfig SimProtocol::Config() const {
    std::lock_guard lock(mutex_);
    return cfg_;
}

// Both flags are true, so a valid date and a valid time in the new configuration both move the
// clock.
void SimProtocol::SetConfig(const LoggerConfig& cfg) {
    std::lock_guard lock(mutex_);
    cfg_ = cfg;
    SetClockFromConfigLocked(true, true);
}

void SimProtocol::SetFaults(const SimFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
    commandsSinceFaults_ = 0;
}

SimFaults SimProtocol::Faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

void SimProtocol::StartLive(int intervalMs) {
    std::lock_guard lock(mutex_);
    liveIntervalMs_ = qMax(1, intervalMs);
}

void SimProtocol::StopLive() {
    std::lock_guard lock(mutex_);
    liveIntervalMs_ = 0;
}

void SimProtocol::SetLiveNoise(double amplitude) {
    std::lock_guard lock(mutex_);
    liveNoise_ = qMax(0.0, amplitude);
}

bool SimProtocol::IsLive() const {
    std::lock_guard lock(mutex_);
    return liveIntervalMs_ > 0;
}

int SimProtocol::LineSpeed() const {
    std::lock_guard lock(mutex_);
    return lineSpeed_;
}

void SimProtocol::SetLineSpeed(int bps) {
    std::lock_guard lock(mutex_);
    lineSpeed_ = bps;
}

bool SimProtocol::InServiceMode() const {
    std::lock_guard lock(mutex_);
    return service_;
}

int SimProtocol::SaveCount() const {
    std::lock_guard lock(mutex_);
    return saveCount_;
}

QDateTime SimProtocol::LoggerClock() const {
    std::lock_guard lock(mutex_);
    return ClockLocked(m_Clock.EpochMs());
}

void SimProtocol::SetLoggerClock(const QDateTime& now) {
    std::lock_guard lock(mutex_);
    SetClockLocked(now, m_Clock.EpochMs());
}

void SimProtocol::SetClockOffset(double seconds) {
    std::lock_guard lock(mutex_);
    // The offset counts from now, so any drift accrues from this moment on.
    clockOffsetMs_ = seconds * 1000.0;
    clockRefMs_ = m_Clock.EpochMs();
}

void SimProtocol::SetClockDrift(double ppm) {
    std::lock_guard lock(mutex_);
    // The clock goes on from where it is; only its rate changes.
    const qint64 pc = m_Clock.EpochMs();
    // Rebases the offset to the current reading, so the new rate starts without a jump.
    SetClockLocked(ClockLocked(pc), pc);
    clockDriftPpm_ = ppm;
}

QDateTime SimProtocol::ClockLocked(qint64 pcMs) const {
    // Example: an offset of 1000 ms and a drift of 10 ppm, 1e8 ms after the reference, give 1000 +
    // 1e8 * 10 * 1e-6 = 2000 ms ahead of the PC.
    const double offset = clockOffsetMs_ + double(pcMs - clockRefMs_) * clockDriftPpm_ * 1e-6;
    return QDateTime::fromMSecsSinceEpoch(pcMs + std::llround(offset));
}

void SimProtocol::SetClockLocked(const QDateTime& clock, qint64 pcMs) {
    clockOffsetMs_ = double(clock.toMSecsSinceEpoch() - pcMs);
    clockRefMs_ = pcMs;
}

void SimProtocol::SetClockFromConfigLocked(bool date, bool time) {
    // A date line changes the date only, a time line the time only: the
    // logger's clock runs on between the two lines of a send.
    const SystemSettings& sys = cfg_.System;
    const qint64 pc = m_Clock.EpochMs();
    QDateTime clock = ClockLocked(pc);
    // Two-digit years 1..99 become 2000..2099. An invalid date, such as a zero month from empty
    // text, leaves the date alone.
    int year = LeadingNumber(sys.DateYear);
    if (year > 0 && year < 100)
        year += 2000;
    const QDate newDate(year, LeadingNumber(sys.DateMonth), LeadingNumber(sys.DateDay));
    if (date && newDate.isValid())
        clock.setDate(newDate);
    const QTime newTime(LeadingNumber(sys.TimeHour), LeadingNumber(sys.TimeMinute),
                        LeadingNumber(sys.TimeSecond));
    // The time line starts the second it names.
    if (time && !sys.TimeHour.isEmpty() && newTime.isValid())
        clock.setTime(newTime);
    SetClockLocked(clock, pc);
}

qint64 SimProtocol::NextDueMs() const {
    qint64 due = std::numeric_limits<qint64>::max();
    // One past the grace, because Poll() completes a command only when more than kLfGraceMs has
    // passed since the CR.
    if (lfMayFollow_)
        due = lastCrAtMs_ + kLfGraceMs + 1;
    std::lock_guard lock(mutex_);
    if (liveIntervalMs_ > 0)
        due = std::min(due, liveIntervalMs_ != liveInterval_ ? m_Clock.SteadyMs() : nextLiveAtMs_);
    return due;
}

void SimProtocol::Poll(const Output& output) {
    const qint64 now = m_Clock.SteadyMs();
    if (lfMayFollow_ && now - lastCrAtMs_ > kLfGraceMs)
        CompleteCommand();

    QByteArray row;
    SimFaults faults;
    {
        std::lock_guard lock(mutex_);
        // A changed interval restarts the schedule, so the first row comes one full interval after
        // the change is noticed.
        if (liveIntervalMs_ != liveInterval_) {
            liveInterval_ = liveIntervalMs_;
            nextLiveAtMs_ = now + liveInterval_;
        }
        if (liveInterval_ > 0 && now >= nextLiveAtMs_) {
            // Timed from now rather than from the missed due time, so a late poll sends one row,
            // not a burst.
            nextLiveAtMs_ = now + liveInterval_;
            // A logger in service mode is busy with commands, not values.
            if (!service_ && !Muted(faults_, commandsSinceFaults_))
                row = SimLiveRow(cfg_, ClockLocked(m_Clock.EpochMs()), liveSample_++, liveNoise_);
        }
        faults = faults_;
    }
    if (row.isEmpty())
        return;
    // Pieces as for answers: a row then arrives across several reads.
    const qsizetype piece = faults.pieceBytes > 0 ? faults.pieceBytes : row.size();
    for (qsizetype at = 0; at < row.size(); at += piece) {
        if (!output({at > 0 ? faults.piecePauseMs : 0, row.mid(at, piece), true}))
            break;
    }
}

// The observer learns of a command once nothing more can join it.
void SimProtocol::CompleteCommand() {
    lfMayFollow_ = false;
    if (runObserver_)
        runObserver_(lastCommand_);
    lastCommand_.clear();
}

bool SimProtocol::PcSpeedMatchesLocked(int pcSpeed) const {
    return pcSpeed == 0 || pcSpeed == lineSpeed_;
}

// On a speed mismatch the whole buffer is dropped before logging, as if it were garbled.
void SimProtocol::Feed(const char* data, qsizetype size, int pcSpeed, const Output& output) {
    {
        std::lock_guard lock(mutex_);
        if (faults_.checkSpeed && !PcSpeedMatchesLocked(pcSpeed))
            return;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        // An LF joins the held command in the log too, but only if the log's last entry is still
        // that command; ClearReceivedCommands may have emptied it. Any other byte first completes
        // the held command and is then handled normally.
        if (lfMayFollow_) {
            if (c == '\n') {
                {
                    std::lock_guard lock(mutex_);
                    if (!commands_.isEmpty() && commands_.last() == lastCommand_)
                        commands_.last() += '\n';
                }
                lastCommand_ += '\n';
                CompleteCommand();
                continue;
            }
            CompleteCommand();
        }
        // The command is logged with its CR and answered at once. The notify happens after the
        // lock is released, and the LF wait begins from the CR's time.
        if (c == '\r') {
            const QByteArray line = pending_;
            pending_.clear();
            lastCommand_ = line + '\r';
            lfMayFollow_ = true;
            lastCrAtMs_ = m_Clock.SteadyMs();
            {
                std::lock_guard lock(mutex_);
                commands_.append(lastCommand_);
                speeds_.append(pcSpeed);
            }
            commandsChanged_.notify_all();
            HandleLine(line, output);
            continue;
        }
        pending_ += c;
        // An overlong run is logged without a terminator and discarded unanswered; the observer
        // never sees it.
        if (pending_.size() > kMaxCommandBytes) {
            {
                std::lock_guard lock(mutex_);
                commands_.append(pending_);
                speeds_.append(pcSpeed);
            }
            commandsChanged_.notify_all();
            pending_.clear();
        }
    }
}

void SimProtocol::HandleLine(const QByteArray& line, const Output& output) {
    // A stray LF that came too late to join the previous CR is no part of the
    // command word.
    QByteArray text = line;
    // Only the command word is stripped; the echo in Send still carries the original line.
    while (text.startsWith('\n'))
        text.remove(0, 1);

    QByteArray body;
    {
        std::lock_guard lock(mutex_);
        // Counted before the mute check, so muted commands still count towards stopAfter, and
        // Feed() has already logged them.
        ++commandsSinceFaults_;
        if (Muted(faults_, commandsSinceFaults_))
            return;
        if (text.isEmpty()) {
            // The echo sends CR first, so a bare LF here makes the PC see CR LF.
            body = "\n";
        } else if (text == "Exit") {
            service_ = false;
            body = "\r\n";
        } else if (text == "Service") {
            service_ = true;
            body = "\r\nService mode started\r\n";
        } else if (!service_) {
            body = "\r\n";
        } else if (const std::optional<SimQuery> query = SimQueryFromLine(text)) {
            const QDateTime clock = ClockLocked(m_Clock.EpochMs());
            const qint64 up = (m_Clock.SteadyMs() - startedAtMs_) / 1000;
            body = "\r\n" + SimAnswerLines(cfg_, *query, clock, up) + "OK\r\n";
        } else if (text == "SaveConfig") {
            ++saveCount_;
            body = kOk;
        } else if (text == "SetDefaultConfig") {
            cfg_ = SimFactoryConfig();
            body = kOk;
        } else if (IsConfigLine(text) && IsUnstored(faults_, text)) {
            body = kOk;
        } else if (IsConfigLine(text)) {
            // The parser takes terminated lines, hence the CR added back.
            ParseConfigScript(cfg_, text + '\r');
            if (text.startsWith("Date ") || text.startsWith("Time "))
                SetClockFromConfigLocked(text.startsWith("Date "), text.startsWith("Time "));
            if (text.startsWith("Serial2 ")) {
                // The answer would leave at the new speed; the PC reopens its
                // port instead of waiting for one.
                if (const int speed = LeadingNumber(cfg_.System.Serial2); speed > 0)
                    lineSpeed_ = speed;
                // Returns before Send(), so not even the echo goes out.
                return;
            }
            body = kOk;
        } else {
            body = "\r\nUnknown command\r\n";
        }
    }
    // The echo is the line as received, plus the CR the PC sent.
    Send(line + '\r' + body, output);
}

void SimProtocol::Send(QByteArray bytes, const Output& output) {
    const SimFaults faults = Faults();
    if (faults.oversizeBytes > 0) {
        // Every answer built by HandleLine contains the echo's CR, so the filler lands right after
        // the echo.
        const qsizetype echoEnd = bytes.indexOf('\r') + 1;
        bytes.insert(echoEnd, Filler(faults.oversizeBytes));
    }
    if (faults.garbageEvery > 0)
        bytes = WithGarbage(bytes, faults.garbageEvery);
    if (faults.pieceBytes <= 0) {
        output({faults.delayMs, bytes, false});
        return;
    }
    for (qsizetype at = 0; at < bytes.size(); at += faults.pieceBytes) {
        // The answer delay applies only before the first piece; later pieces wait piecePauseMs.
        const int pause = at > 0 ? faults.piecePauseMs : faults.delayMs;
        if (!output({pause, bytes.mid(at, faults.pieceBytes), false}))
            return;
    }
}

} // namespace corvina
