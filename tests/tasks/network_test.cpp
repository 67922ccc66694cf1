// The logger tasks over a serial device server: ser2net on loopback in front
// of the simulated logger's pseudo-terminal, reached as COM120 (rfc2217://)
// and COM121 (tcp://) through ports-folder entries holding their URLs.
#include "tasktestsupport.h"

#include "commandexchange.h"
#include "loggerjob.h"
#include "portmap.h"
#include "ser2netserver.h"

#include <QElapsedTimer>
#include <QFile>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

using namespace corvina;
using namespace corvina::test;

namespace {

constexpr int kRfc2217Port = 120;
constexpr int kRawPort = 121;

bool WriteEntry(int port, const QString& url) {
    QFile file(PortLinkPath(port));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(url.toUtf8() + '\n') > 0;
}

// A client of our own holding a device server's port, as another PC would.
class OtherClient {
public:
    explicit OtherClient(uint16_t port) {
        m_nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bConnected = ::connect(m_nFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~OtherClient() { ::close(m_nFd); }
    bool Connected() const { return m_bConnected; }

private:
    int m_nFd = -1;
    bool m_bConnected = false;
};

class NetworkTaskTest : public SimulatedLogger {
protected:
    void SetUp() override {
        if (!Ser2netServer::Installed())
            GTEST_SKIP() << "ser2net is not installed (scripts/install-deps)";
        SimulatedLogger::SetUp();
        StartServer();
    }

    // The sends here run faster than the protocol's pace: the server sends
    // each answer at once rather than after the last one's acknowledgement.
    void StartServer() {
        QString error;
        ASSERT_TRUE(
            m_Server.Start(m_Sim.SlavePath(), &error, 115200, Ser2netServer::Sending::AtOnce))
            << error.toStdString();
        ASSERT_TRUE(WriteEntry(kRfc2217Port, m_Server.Rfc2217Url()));
        ASSERT_TRUE(WriteEntry(kRawPort, m_Server.RawUrl()));
    }

    LoggerConfig Over(int port, const QString& speed = QStringLiteral("115200")) const {
        LoggerConfig cfg = LinkedConfig(speed);
        cfg.Link.PortName = QStringLiteral("COM%1").arg(port);
        return cfg;
    }

    QString OnlyMessage() const {
        const auto messages = m_Host.Messages();
        return messages.size() == 1 ? messages[0].text
                                    : QStringLiteral("%1 messages").arg(messages.size());
    }

    Ser2netServer m_Server;
};

// The send's second phase sets Serial2 through the server: the simulated
// logger, which ignores what arrives at a speed other than its own, sees
// phase 1 at 115200 and phase 2 at 9600, and the wire is the one a cable
// carries.
TEST_F(NetworkTaskTest, SendReopensAtSerial2ThroughTheServer) {
    SimFaults faults;
    faults.checkSpeed = true;
    m_Sim.SetFaults(faults);
    LoggerConfig cfg = Over(kRfc2217Port);
    cfg.System.Serial2 = QStringLiteral("9600");
    cfg.System.Name = QStringLiteral("Dam north");

    const TaskOutcome sent = Run(LoggerTaskKind::Send, cfg, kQuickPausesPacing);
    EXPECT_EQ(sent.result, kResultOk) << OnlyMessage().toStdString();
    EXPECT_TRUE(sent.noResponseList.isEmpty()) << sent.noResponseList.toStdString();
    EXPECT_EQ(m_Sim.LineSpeed(), 9600);

    const QList<QByteArray> wire = Wire();
    const QList<int> speeds = m_Sim.ReceivedSpeeds();
    ASSERT_EQ(wire.size(), speeds.size());
    const qsizetype serial2 = wire.indexOf("Serial2 9600\r");
    ASSERT_GT(serial2, 0);
    for (qsizetype i = 0; i < wire.size(); ++i)
        EXPECT_EQ(speeds[i], i <= serial2 ? 115200 : 9600)
            << "command " << i << ": " << wire[i].toStdString();
    ASSERT_GE(wire.size() - serial2, 3);
    EXPECT_EQ(wire[serial2 + 2], "SaveConfig\r");

    // The same send over the pseudo-terminal puts the same lines on the wire
    // (from the configuration on: the quick pacing may repeat a handshake
    // step on either path).
    m_Sim.ClearReceivedCommands();
    SimFaults plain;
    m_Sim.SetFaults(plain);
    LoggerConfig direct = cfg;
    direct.Link.PortName = QStringLiteral("COM%1").arg(kSimPort);
    EXPECT_EQ(Run(LoggerTaskKind::Send, direct, kQuickPausesPacing).result, kResultOk);
    const auto fromConfiguration = [](const QList<QByteArray>& lines) {
        return lines.mid(lines.indexOf("EWS 0\r"));
    };
    EXPECT_EQ(fromConfiguration(Wire()), fromConfiguration(wire));

    // A retrieve at the logger's new speed returns what was sent (at the
    // protocol's pace in the CLI network tests).
    m_Sim.SetFaults(faults);
    const TaskOutcome read = Run(LoggerTaskKind::Retrieve,
                                 Over(kRfc2217Port, QStringLiteral("9600")), kQuickPausesPacing);
    EXPECT_EQ(read.result, kResultOk);
    EXPECT_EQ(read.config.System.Name, QStringLiteral("Dam north"));
    EXPECT_EQ(read.config.System.Serial2, QStringLiteral("9600"));
}

TEST_F(NetworkTaskTest, RawTcpRetrievesAndRefusesASendThatChangesTheRate) {
    // At the protocol's pace in the CLI network tests.
    const TaskOutcome read = Run(LoggerTaskKind::Retrieve, Over(kRawPort), kQuickPausesPacing);
    EXPECT_EQ(read.result, kResultOk) << OnlyMessage().toStdString();

    m_Sim.ClearReceivedCommands();
    LoggerConfig cfg = Over(kRawPort);
    cfg.System.Serial2 = QStringLiteral("9600");
    const TaskOutcome refused = Run(LoggerTaskKind::Send, cfg, kQuickPausesPacing);
    EXPECT_EQ(refused.result, kResultPortFailure);
    EXPECT_TRUE(Wire().isEmpty()) << "a refused send wrote to the logger";
    const QString message = OnlyMessage();
    EXPECT_TRUE(message.contains(QLatin1String("9600")) &&
                message.contains(QLatin1String("115200")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("raw TCP"))) << message.toStdString();
    EXPECT_FALSE(theSerialPort.IsOpen());

    // At the server's own rate the send goes through.
    cfg.System.Serial2 = QStringLiteral("115200");
    EXPECT_EQ(Run(LoggerTaskKind::Send, cfg, kQuickPausesPacing).result, kResultOk);
}

struct FaultCase {
    const char* Name;
    int Port;
    int Result;
    const char* Cause;
};

void PrintTo(const FaultCase& row, std::ostream* os) {
    *os << row.Name;
}

class NetworkFaultTest : public NetworkTaskTest, public testing::WithParamInterface<FaultCase> {};

// Each fault gives its result and names its cause on the message's second
// line; the port is closed afterwards and the next task works.
TEST_P(NetworkFaultTest, NamesTheCauseAndTheNextTaskWorks) {
    const FaultCase& row = GetParam();
    std::unique_ptr<OtherClient> other;
    Ser2netServer broken; // a server whose serial device is missing
    const QString name = QString::fromLatin1(row.Name);
    if (name == QLatin1String("ServerNotRunning")) {
        m_Server.Stop();
    } else if (name == QLatin1String("PortHeldByAnotherClient")) {
        other = std::make_unique<OtherClient>(m_Server.Rfc2217Port());
        ASSERT_TRUE(other->Connected());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } else if (name == QLatin1String("TcpUrlOnATelnetPort")) {
        ASSERT_TRUE(
            WriteEntry(kRawPort, QStringLiteral("tcp://127.0.0.1:%1").arg(m_Server.Rfc2217Port())));
    } else if (name == QLatin1String("DeviceOpenFailure")) {
        QString error;
        ASSERT_TRUE(broken.Start(QStringLiteral("/dev/corvina-no-such-tty"), &error))
            << error.toStdString();
        ASSERT_TRUE(WriteEntry(kRfc2217Port, broken.Rfc2217Url()));
    } else if (name == QLatin1String("Rfc2217UrlOnARawPort")) {
        ASSERT_TRUE(WriteEntry(kRfc2217Port,
                               QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_Server.RawPort())));
    }

    QElapsedTimer clock;
    clock.start();
    const TaskOutcome outcome = Run(LoggerTaskKind::Retrieve, Over(row.Port));
    EXPECT_EQ(outcome.result, row.Result);
    EXPECT_LT(clock.elapsed(), 12000);
    const QString message = OnlyMessage();
    EXPECT_TRUE(message.contains(QLatin1String(row.Cause))) << message.toStdString();
    EXPECT_FALSE(theSerialPort.IsOpen());

    other.reset();
    if (!m_Server.Running()) {
        StartServer();
    } else {
        ASSERT_TRUE(WriteEntry(kRfc2217Port, m_Server.Rfc2217Url()));
        ASSERT_TRUE(WriteEntry(kRawPort, m_Server.RawUrl()));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(Run(LoggerTaskKind::Retrieve, Over(row.Port), kQuickPausesPacing).result, kResultOk);
}

const FaultCase kFaults[] = {
    {"ServerNotRunning", kRfc2217Port, kResultPortFailure, "connection refused"},
    {"PortHeldByAnotherClient", kRfc2217Port, kResultPortBusy, "in use by another client"},
    {"TcpUrlOnATelnetPort", kRawPort, kResultPortFailure, "wrong URL kind"},
    {"DeviceOpenFailure", kRfc2217Port, kResultPortFailure, "(Device open failure)"},
    {"Rfc2217UrlOnARawPort", kRfc2217Port, kResultPortFailure, "COM Port Control"},
};

INSTANTIATE_TEST_SUITE_P(Faults, NetworkFaultTest, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.Name); });

// ser2net killed in the middle of a send: the task ends within a read's
// time-out with the server named, and a send through a new server works.
TEST_F(NetworkTaskTest, ServerKilledMidSendEndsTheTask) {
    std::atomic<qint64> killedAt{-1};
    QElapsedTimer clock;
    clock.start();
    std::thread killer([&] {
        while (Wire().size() < 40 && clock.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_Server.Kill();
        killedAt = clock.elapsed();
    });
    const TaskOutcome outcome = Run(LoggerTaskKind::Send, Over(kRfc2217Port), kQuickPausesPacing);
    const qint64 endedAt = clock.elapsed();
    killer.join();
    ASSERT_GE(killedAt.load(), 0);
    EXPECT_EQ(outcome.result, kResultPortFailure);
    EXPECT_LT(endedAt - killedAt.load(), 3000);
    const QString message = OnlyMessage();
    EXPECT_TRUE(message.contains(
        QStringLiteral("127.0.0.1:%1 closed the connection").arg(m_Server.Rfc2217Port())))
        << message.toStdString();
    EXPECT_FALSE(theSerialPort.IsOpen());

    StartServer();
    EXPECT_EQ(Run(LoggerTaskKind::Send, Over(kRfc2217Port), kQuickPausesPacing).result, kResultOk);
}

// The job's messages of a send whose device server went away, as the tool
// shows them at once and as the program holds them for its one message.
class MessageJobHost : public CJobHost {
public:
    void SetProgress(int) override {}
    void ShowError(const QString& caption, const QString& text) override {
        std::lock_guard lock(m_Mutex);
        shown.push_back({caption, text});
    }
    std::vector<ShownMessage> Shown() {
        std::lock_guard lock(m_Mutex);
        return shown;
    }

private:
    std::mutex m_Mutex;
    std::vector<ShownMessage> shown;
};

class NetworkJobTest : public NetworkTaskTest, public testing::WithParamInterface<bool> {};

// ser2net killed in the middle of a job's send: the cause names the server
// and the last line the logger acknowledged, of the lines the send meant to
// write, in the message of the task and in the job's one message alike.
TEST_P(NetworkJobTest, AServerGoneMidSendSaysAfterWhichLine) {
    const bool hold = GetParam();
    std::thread killer([&] {
        QElapsedTimer clock;
        clock.start();
        while (Wire().size() < 40 && clock.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_Server.Kill();
    });
    JobSettings settings;
    settings.kind = JobKind::Send;
    settings.config = Over(kRfc2217Port);
    settings.holdFailedSendMessages = hold;
    MessageJobHost host;
    CCommandExchange exchange(theSerialPort, kQuickPausesPacing);
    const JobOutcome outcome = RunLoggerJob(settings, host, exchange);
    killer.join();

    const TaskOutcome& sent = outcome.taskOutcome;
    ASSERT_EQ(outcome.task.result, kResultPortFailure);
    EXPECT_FALSE(outcome.verify.ran);
    EXPECT_EQ(sent.linesTotal, 170);
    ASSERT_GT(sent.lastLineAcknowledged, 30);
    ASSERT_LT(sent.lastLineAcknowledged, sent.linesTotal);
    const QString cause = QStringLiteral("The device server at 127.0.0.1:%1 closed the connection "
                                         "after line %2 of 170.")
                              .arg(m_Server.Rfc2217Port())
                              .arg(sent.lastLineAcknowledged);
    const std::vector<ShownMessage> shown = host.Shown();
    const auto& messages = hold ? outcome.heldMessages : std::vector<std::pair<QString, QString>>{};
    ASSERT_EQ(shown.size() + messages.size(), size_t(1));
    const QString message = hold ? messages[0].second : shown[0].text;
    EXPECT_EQ(message.split(QLatin1Char('\n')).value(1), cause) << message.toStdString();
    const QStringList text = SendFailureText(outcome).split(QLatin1Char('\n'));
    EXPECT_EQ(text[0], QStringLiteral("The send failed on COM%1 after line %2 of 170.")
                           .arg(kRfc2217Port)
                           .arg(sent.lastLineAcknowledged));
    EXPECT_EQ(text.contains(cause), hold) << text.join('|').toStdString();
    EXPECT_FALSE(theSerialPort.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Messages, NetworkJobTest, testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "HeldForOneMessage" : "ShownAtOnce");
                         });

// Answers that come 600 ms late over a connection that answers at once: the
// first answer teaches the line how late they come, and every later wait
// for an answer is extended by that, so that a command whose reads would
// give up after 350 ms is not repeated. The time learnt is kept when the
// port reopens within a job, and forgotten for the next job.
TEST_F(NetworkTaskTest, WaitsGrowByTheAnswerTimeMeasuredDuringTheJob) {
    m_Sim.SetFaults({.delayMs = 600});
    CSerialPort port;
    CCommandExchange exchange(port);
    const QString name = QStringLiteral("COM%1").arg(kRfc2217Port);
    // The server takes a moment to let go of the last client, as the send's
    // pause before its second phase allows for.
    const auto reopen = [&] {
        for (int tries = 0;; ++tries) {
            try {
                exchange.OpenTaskPort(name, QStringLiteral("115200"));
                return;
            } catch (const CSerialException& e) {
                if (e.m_dwError != EBUSY || tries == 50)
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    };
    reopen();
    EXPECT_LT(port.NetworkAnswerDelayMs(), 300); // the connection's round trip
    ASSERT_EQ(exchange.SendAndWait("Service\r", "Service mode started", 10), kResultOk);
    EXPECT_GE(port.NetworkAnswerDelayMs(), 600);
    EXPECT_LT(port.NetworkAnswerDelayMs(), 1500);

    // Three reads of 100 ms: too short for a 600 ms answer without the time
    // learnt.
    EXPECT_EQ(exchange.SendAndWait("SaveConfig\r", "OK", 2), kResultOk);
    EXPECT_EQ(Wire().count("SaveConfig\r"), 1);

    port.Close();
    reopen();
    EXPECT_GE(port.NetworkAnswerDelayMs(), 600);
    EXPECT_EQ(exchange.SendAndWait("SaveConfig\r", "OK", 2), kResultOk);
    EXPECT_EQ(Wire().count("SaveConfig\r"), 2);

    port.Close();
    port.ForgetNetworkTiming();
    reopen();
    EXPECT_LT(port.NetworkAnswerDelayMs(), 300);
    port.Close();
}

} // namespace
