/*
 * Shared support for the task tests. It has gtest printers for QString and QByteArray, and a
 * global environment that gives each test process its own ports and data folder. RecordingHost
 * keeps progress and messages under a lock, and helpers choose between the simulator's virtual
 * clock and the real one. SimulatedLogger starts the simulator in SetUp, runs tasks through a
 * fresh CCommandExchange on theSerialPort, then closes the port before stopping the simulator.
 * Other helpers build the exact lines a send is expected to put on the wire. PortHolder locks a
 * port device from a child process, as another program would.
 */
#include "tasktestsupport.h"

#include "configscript.h"
#include "portmap.h"
#include "serialport.h"
#include "simanswers.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// CR and LF are shown escaped, so a wire line prints on one line in a failure message.
void PrintTo(const QByteArray& bytes, std::ostream* os) {
    QByteArray shown = bytes;
    shown.replace("\r", "\\r").replace("\n", "\\n");
    *os << '"' << shown.toStdString() << '"';
}

namespace corvina::test {

namespace {

// Test processes run side by side; each offers its ports in a folder of its
// own, and keeps what the tools it starts record (the station history) there.
class PortsFolder : public testing::Environment {
public:
    // Sets both variables before any test runs, so every port and data path resolves inside this
    // process's temporary folder.
    void SetUp() override {
        ASSERT_TRUE(m_Dir.isValid());
        qputenv("CORVINASETUP_PORTS", m_Dir.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_Dir.filePath("data").toLocal8Bit());
    }

private:
    QTemporaryDir m_Dir;
};
// gtest takes ownership of the environment. Registering during static initialisation makes its
// SetUp run before the first test.
[[maybe_unused]] const auto* const kPortsFolder =
    testing::AddGlobalTestEnvironment(new PortsFolder);

} // namespace

// Every member takes m_Mutex, because a task may report from a worker thread while the test reads.
// The getters return copies, so a caller holds no lock afterwards.
void RecordingHost::SetProgress(int percent) {
    std::lock_guard lock(m_Mutex);
    m_Progress.push_back(percent);
}

void RecordingHost::ShowError(const QString& caption, const QString& text) {
    std::lock_guard lock(m_Mutex);
    m_Messages.push_back({caption, text});
}

// Returns the fixed m_Now whatever link clock is passed.
QDateTime RecordingHost::LocalTime(CLinkClock&) {
    std::lock_guard lock(m_Mutex);
    return m_Now;
}

std::vector<int> RecordingHost::Progress() const {
    std::lock_guard lock(m_Mutex);
    return m_Progress;
}

std::vector<ShownMessage> RecordingHost::Messages() const {
    std::lock_guard lock(m_Mutex);
    return m_Messages;
}

// Uses the simulator's virtual clock when it has one, otherwise the real link clock.
CLinkClock& ProtocolClock(const LoggerSim& sim) {
    return sim.VirtualClock() ? static_cast<CLinkClock&>(*sim.VirtualClock()) : RealLinkClock();
}

// m_Start is taken from the chosen clock at construction, so elapsed() measures virtual time when
// the simulator runs in memory.
ProtocolTimer::ProtocolTimer(const LoggerSim& sim)
    : m_Clock(ProtocolClock(sim)), m_Start(m_Clock.Now()) {}

qint64 ProtocolTimer::elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_Clock.Now() - m_Start).count();
}

// Called from a fixture's constructor, where current_test_info is the test being set up. A test
// whose name contains any listed word gets a pseudo-terminal, and every other test, or a call with
// no current test, gets the in-memory line. For example,
// "ClosingTheProgramEndsARunningTaskPromptly" contains "ClosingTheProgram".
SimLine SimulatedLogger::InMemoryExcept(std::initializer_list<const char*> onTheLine) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const QByteArray name = test ? QByteArray(test->name()) : QByteArray();
    for (const char* word : onTheLine) {
        if (name.contains(word))
            return SimLine::PseudoTerminal;
    }
    return SimLine::InMemory;
}

void SimulatedLogger::SetUp() {
    QString error;
    ASSERT_TRUE(m_Sim.Start(kSimPort, &error)) << error.toStdString();
}

void SimulatedLogger::TearDown() {
    theSerialPort.Close();
    m_Sim.Stop();
}

// Default configuration pointed at the simulator's port, at the given speed.
LoggerConfig SimulatedLogger::LinkedConfig(const QString& speed) const {
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    cfg.Link.PortName = QStringLiteral("COM%1").arg(kSimPort);
    cfg.Link.PortSpeed = speed;
    return cfg;
}

LoggerConfig SimulatedLogger::LiveOutputs(const QString& dataFormat) const {
    LoggerConfig cfg = LinkedConfig();
    cfg.System.DataFormat = dataFormat;
    cfg.Outputs[0].Input = QStringLiteral("A1_PT100");
    cfg.Outputs[0].Alias = QStringLiteral("Temp");
    cfg.Outputs[0].Max = 1;
    cfg.Outputs[1].Input = QStringLiteral("A2_HUM");
    cfg.Outputs[1].Alias = QStringLiteral("Hum");
    return cfg;
}

// The simulator keeps its factory configuration except for the data format and outputs, which come
// from cfg, so the live rows follow the outputs of the form.
void SimulatedLogger::StartLiveRows(const LoggerConfig& cfg, int intervalMs) {
    LoggerConfig logger = SimFactoryConfig();
    logger.System.DataFormat = cfg.System.DataFormat;
    logger.Outputs = cfg.Outputs;
    m_Sim.SetConfig(logger);
    m_Sim.StartLive(intervalMs);
}

TaskOutcome SimulatedLogger::Run(LoggerTaskKind task, const LoggerConfig& cfg,
                                 const TaskPacing& pacing) {
    CCommandExchange exchange(theSerialPort, pacing);
    return RunLoggerTask(task, cfg, m_Host, exchange);
}

namespace {
// The script line in Latin-1 with a closing CR, as the task sends it.
QByteArray WireLine(const LoggerConfig& cfg, LineKind kind, int channel = 0) {
    return BuildScriptLine(cfg, kind, channel).toLatin1() + '\r';
}
} // namespace

// Expected order: "EWS 0", 22 single lines, the channel ranges (103 lines), polynomials 16 down to
// 1, then 7 connection lines, which makes 149 in all.
QList<QByteArray> ConfigurationLinesOnWire(const LoggerConfig& cfg) {
    using L = LineKind;
    QList<QByteArray> lines = {"EWS 0\r"};
    for (LineKind kind : {L::Name,        L::MeasInterval,
                          L::MeasDelay,   L::RepInterval,
                          L::LogInterval, L::Serial1,
                          L::DataFormat,  L::RS485Address,
                          L::RS485,       L::ModemInterval,
                          L::ModemOnTime, L::ModemOnDuration,
                          L::ModemPIN,    L::APN,
                          L::IP,          L::EmailFrom,
                          L::EmailTo,     L::UserName,
                          L::Password,    L::TimeServer,
                          L::TimeZone,    L::Ftp})
        lines << WireLine(cfg, kind);
    // first and last are inclusive. AnalogLong continues at 9 where AnalogShort stops at 8.
    const struct {
        LineKind kind;
        int first, last;
    } kLoops[] = {{L::AnalogShort, 1, 8}, {L::AnalogLong, 9, 20}, {L::Digital, 1, 8},
                  {L::Internal, 1, 19},   {L::Serial, 1, 8},      {L::Output, 1, 32},
                  {L::Rule, 1, 16}};
    for (const auto& loop : kLoops)
        for (int ch = loop.first; ch <= loop.last; ++ch)
            lines << WireLine(cfg, loop.kind, ch);
    for (int p = 16; p >= 1; --p)
        lines << WireLine(cfg, L::Polynomial, p);
    for (LineKind kind : {L::IPConnect, L::IPConfig, L::UserNameConfig, L::PasswordConfig,
                          L::UserNameApn, L::PasswordApn, L::SmsCenter})
        lines << WireLine(cfg, kind);
    return lines;
}

QList<QByteArray> SmsLinesOnWire(const LoggerConfig& cfg) {
    QList<QByteArray> lines;
    for (int n = 1; n <= 16; ++n)
        lines << WireLine(cfg, LineKind::SmsNumber, n);
    return lines;
}

// The child opens the device non-blocking, without making it a controlling terminal, and takes an
// exclusive non-blocking flock. It reports 'y' or 'n' through ready, then blocks on release and
// leaves with _exit. The device path is encoded before the fork. If either pipe fails, nothing is
// forked and m_bHolding is never set here.
PortHolder::PortHolder(int port) {
    // The child may only make system calls: other threads of this process
    // (the simulator's) may hold locks that a fork does not release.
    const QByteArray device = QFile::encodeName(PortDevicePath(port));
    int ready[2];
    int release[2];
    if (pipe(ready) != 0)
        return;
    if (pipe(release) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        char status = 'n';
        const int fd = open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
            status = 'y';
        (void)!write(ready[1], &status, 1);
        (void)!read(release[0], &status, 1);
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    m_nChild = child;
    m_nRelease = release[1];
    char status = 0;
    // True only when the fork succeeded and the child reported that it took the lock. A failed
    // fork leaves child at -1, so no read is tried.
    m_bHolding = child > 0 && read(ready[0], &status, 1) == 1 && status == 'y';
    close(ready[0]);
}

// Writing a byte and closing the pipe both wake the child, which then exits and frees the lock.
// waitpid reaps it, so the port is free again when the destructor returns.
PortHolder::~PortHolder() {
    if (m_nRelease >= 0) {
        const char go = 'g';
        (void)!write(m_nRelease, &go, 1);
        close(m_nRelease);
    }
    if (m_nChild > 0)
        waitpid(m_nChild, nullptr, 0);
}

} // namespace corvina::test
