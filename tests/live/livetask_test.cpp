// The live task against the simulated logger on a pseudo-terminal: its rows
// arrive whole and in their columns, Stop ends it promptly with the port
// closed, port failures give the logger tasks' messages, and the task word
// admits it only on an idle link.
#include "activity.h"
#include "livetask.h"
#include "loggersim.h"
#include "sessionlog.h"
#include "simanswers.h"
#include "tasktestsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

using namespace corvina;
using namespace corvina::test;

namespace {

// Built once on the first call and reused by every test. The statics keep argc and argv alive as
// long as the application, as QCoreApplication requires. WaitFor's event processing and the
// runner's signals rely on this object existing.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "live_task_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Collects what the live task reports through CLiveTaskHost. LiveViewThread calls Received and
// Failed from the thread it runs on, while the test thread polls Rows and Failures, so every
// member access takes m_Mutex.
class RecordingLiveHost : public CLiveTaskHost {
public:
    void Received(LiveBatch batch) override {
        std::lock_guard lock(m_Mutex);
        m_Batches.push_back(std::move(batch));
    }
    void Failed(const QString& caption, const QString& text) override {
        std::lock_guard lock(m_Mutex);
        m_Failures.push_back({caption, text});
    }
    // Copies every batch's rows into one list, in arrival order, under the lock. The caller can
    // iterate the copy while further batches keep arriving.
    QList<LiveRow> Rows() const {
        std::lock_guard lock(m_Mutex);
        QList<LiveRow> rows;
        for (const auto& b : m_Batches)
            rows += b.Rows;
        return rows;
    }
    std::vector<ShownMessage> Failures() const {
        std::lock_guard lock(m_Mutex);
        return m_Failures;
    }

private:
    // Mutable so that the const readers Rows and Failures can lock it.
    mutable std::mutex m_Mutex;
    std::vector<LiveBatch> m_Batches;
    std::vector<ShownMessage> m_Failures;
};

// Whole milliseconds since start, truncated. The tests compare the result with 1000 to check that
// a stop or a pulled cable ends the worker promptly.
int ElapsedMs(std::chrono::steady_clock::time_point start) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
}

// Returns true as soon as done holds, and false once more than timeoutMs have passed. Each round
// processes pending events for up to 10 ms, so signals queued to this thread get delivered, then
// sleeps 5 ms instead of spinning.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Clears ActivityFlags before and after each test, so a bit left by one test cannot keep the next
// one's task from being admitted. App() runs before the simulator's SetUp so that the application
// exists first.
class LiveTaskTest : public SimulatedLogger {
protected:
    void SetUp() override {
        App();
        ActivityFlags = 0;
        SimulatedLogger::SetUp();
    }
    void TearDown() override {
        ActivityFlags = 0;
        SimulatedLogger::TearDown();
    }

    // Every output with every statistic: each row is longer than one read.
    LoggerConfig WideOutputs() const {
        // Each used output reads A1_X with Min, Max and Sdev on, which gives four values per
        // output. The test expects 128 values, and asserts that one simulated row is longer than
        // kLiveReadBytes.
        LoggerConfig cfg = LinkedConfig();
        cfg.System.DataFormat = QStringLiteral("Default");
        for (int k = 0; k < kOutputChannelsUsed; ++k) {
            cfg.Outputs[k].Input = QStringLiteral("A1_X");
            cfg.Outputs[k].Alias = QStringLiteral("O%1").arg(k + 1);
            cfg.Outputs[k].Min = cfg.Outputs[k].Max = cfg.Outputs[k].Sdev = 1;
        }
        return cfg;
    }
};

// The worker on a thread of its own, as the runner runs it.
class Worker {
public:
    // The thread starts in the constructor body, after all members are initialised, so the lambda
    // never sees an unbuilt m_Stop or m_nResult. setup is copied into the lambda, but host is
    // taken by reference and must outlive the Worker.
    Worker(const LiveTaskSetup& setup, RecordingLiveHost& host) {
        m_Thread = std::thread([&, setup] { m_nResult = LiveViewThread(setup, host, m_Stop); });
    }
    // Joining here makes a Worker that leaves scope wait for LiveViewThread to return. The tests
    // end it by clearing ActivityFlags first.
    ~Worker() { Join(); }
    void Join() {
        if (m_Thread.joinable())
            m_Thread.join();
    }
    // Reads -1 until the thread has stored LiveViewThread's return value. It is atomic because the
    // worker thread writes it.
    int Result() const { return m_nResult; }

private:
    CLiveStop m_Stop;
    std::thread m_Thread;
    std::atomic<int> m_nResult{-1};
};

double Number(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    EXPECT_TRUE(ok) << text.toStdString();
    return v;
}

// Parameterised by the logger's DataFormat name.
class LiveTaskFormatTest : public LiveTaskTest, public testing::WithParamInterface<const char*> {};

TEST_P(LiveTaskFormatTest, RowsArriveInTheirColumnsUntilTheBitIsCleared) {
    const LoggerConfig cfg = LiveOutputs(QString::fromLatin1(GetParam()));
    StartLiveRows(cfg, 40);
    RecordingLiveHost host;
    ActivityFlags = kActivityLive;
    Worker worker(LiveTaskSetupFrom(cfg), host);
    ASSERT_TRUE(WaitFor([&] { return host.Rows().size() >= 4; }, 5000));
    ActivityFlags = 0; // what Stop does; the worker sees it at its next check
    const auto stopped = std::chrono::steady_clock::now();
    worker.Join();
    EXPECT_LT(ElapsedMs(stopped), 1000);
    EXPECT_FALSE(theSerialPort.IsOpen());
    EXPECT_EQ(worker.Result(), 0);
    EXPECT_TRUE(host.Failures().empty());

    for (const LiveRow& row : host.Rows()) {
        EXPECT_TRUE(QDate::fromString(row.Date, QStringLiteral("dd.MM.yyyy")).isValid())
            << row.Date.toStdString();
        EXPECT_TRUE(QTime::fromString(row.Time, QStringLiteral("hh:mm:ss")).isValid());
        // A fourth value or a missing one would mean a row was cut or joined wrongly across reads.
        ASSERT_EQ(row.Values.size(), 3); // Temp, Max, Hum
        EXPECT_NEAR(Number(row.Values[1]) - Number(row.Values[0]), 5.0, 0.011)
            << "Max belongs to Temp";
        // Hum's value is only required to parse as a number.
        Number(row.Values[2]);
    }
}

// Runs the format test once with "Default" and once with "CSV".
INSTANTIATE_TEST_SUITE_P(DataFormats, LiveTaskFormatTest, testing::Values("Default", "CSV"));

// The cable pulled while rows arrive: the live view ends at once with the
// port failure's message, and starts again once the logger is back.
TEST_F(LiveTaskTest, UnpluggedLoggerEndsTheLiveViewAtOnce) {
    // The inner scope joins and destroys the first Worker before the port and the failures are
    // checked. ActivityFlags still holds kActivityLive afterwards, so the second Worker runs under
    // the same bit.
    const LoggerConfig cfg = LiveOutputs(QStringLiteral("Default"));
    StartLiveRows(cfg, 40);
    RecordingLiveHost host;
    ActivityFlags = kActivityLive;
    {
        Worker worker(LiveTaskSetupFrom(cfg), host);
        ASSERT_TRUE(WaitFor([&] { return host.Rows().size() >= 2; }, 5000));
        // Stopping the simulator drops its end of the pseudo-terminal while rows are still
        // arriving.
        m_Sim.Stop();
        const auto unplugged = std::chrono::steady_clock::now();
        worker.Join();
        EXPECT_LT(ElapsedMs(unplugged), 1000);
        EXPECT_EQ(worker.Result(), kResultPortFailure);
    }
    EXPECT_FALSE(theSerialPort.IsOpen());
    const auto failures = host.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].text, "Communication Error. Check PC baud rate setting, please.");

    // The simulator is started again on the same port with live rows, and a fresh host keeps the
    // first run's rows and failure out of the second count.
    QString error;
    ASSERT_TRUE(m_Sim.Start(kSimPort, &error)) << error.toStdString();
    StartLiveRows(cfg, 40);
    RecordingLiveHost again;
    Worker worker(LiveTaskSetupFrom(cfg), again);
    EXPECT_TRUE(WaitFor([&] { return again.Rows().size() >= 2; }, 5000));
    // Clearing the bit is the only stop signal the second worker gets; its result must be 0, not a
    // port failure.
    ActivityFlags = 0;
    worker.Join();
    EXPECT_EQ(worker.Result(), 0);
}

TEST_F(LiveTaskTest, RowsLongerThanOneReadKeepTheirColumns) {
    const LoggerConfig cfg = WideOutputs();
    StartLiveRows(cfg, 60);
    // Checks the precondition: one simulated row of this config is longer than kLiveReadBytes, so
    // each row has to be stitched from several reads.
    ASSERT_GT(SimLiveRow(cfg, QDateTime::currentDateTime(), 0).size(), kLiveReadBytes);
    RecordingLiveHost host;
    ActivityFlags = kActivityLive;
    Worker worker(LiveTaskSetupFrom(cfg), host);
    ASSERT_TRUE(WaitFor([&] { return host.Rows().size() >= 3; }, 5000));
    ActivityFlags = 0;
    worker.Join();
    for (const LiveRow& row : host.Rows()) {
        ASSERT_EQ(row.Values.size(), 128);
        for (int k = 0; k < kOutputChannelsUsed; ++k) {
            // Values come in groups of four per output: the value, then Min, Max and Sdev. The
            // simulator writes Min 5 below and Max 5 above the value; Sdev is not checked.
            const double value = Number(row.Values[4 * k]);
            EXPECT_NEAR(Number(row.Values[4 * k + 1]), value - 5.0, 0.011) << "Min of O" << k + 1;
            EXPECT_NEAR(Number(row.Values[4 * k + 2]), value + 5.0, 0.011) << "Max of O" << k + 1;
        }
    }
}

// One port failure case: name gives the test's name, and text is the expected first line of the
// message.
struct PortFailure {
    const char* name;
    int port; // -1: no port chosen; 0: the simulator's port, held by another program
    const char* text;
};

// Lets gtest print a parameter by its name instead of dumping the struct's bytes.
void PrintTo(const PortFailure& f, std::ostream* os) {
    *os << f.name;
}

class LiveTaskFailureTest : public LiveTaskTest, public testing::WithParamInterface<PortFailure> {};

// LiveViewThread runs directly on the test thread with its own CLiveStop. A cleared port name, a
// port held open by a PortHolder, or COM followed by a number each must end with exactly one
// "Error Message" and the port closed.
TEST_P(LiveTaskFailureTest, ReportsTheMessageAndLeavesThePortClosed) {
    const PortFailure& f = GetParam();
    LoggerConfig cfg = LiveOutputs(QStringLiteral("Default"));
    std::unique_ptr<PortHolder> holder;
    if (f.port < 0) {
        cfg.Link.PortName.clear();
    } else if (f.port == 0) {
        // The holder keeps kSimPort open until the test ends, so the task finds it taken.
        holder = std::make_unique<PortHolder>(kSimPort);
        ASSERT_TRUE(holder->Holding());
    } else {
        cfg.Link.PortName = QStringLiteral("COM%1").arg(f.port);
    }
    RecordingLiveHost host;
    CLiveStop stop;
    ActivityFlags = kActivityLive;
    // A port that opens after all would keep the task listening until it is
    // stopped: a watchdog stops it, and the test fails instead of hanging.
    std::atomic<bool> finished{false};
    // Sleeps in 10 ms steps until finished is set or about ten seconds have passed. It then calls
    // stop.Request() in both cases, so a request after the task has returned must be harmless.
    std::thread watchdog([&] {
        for (int waited = 0; waited < 10000 && !finished.load(); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop.Request();
    });
    const int result = LiveViewThread(LiveTaskSetupFrom(cfg), host, stop);
    finished = true;
    watchdog.join();
    // A held port gives kResultPortBusy. A missing or unchosen port gives kResultPortFailure.
    EXPECT_EQ(result, f.port == 0 ? kResultPortBusy : kResultPortFailure);
    const auto failures = host.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].caption, QStringLiteral("Error Message"));
    // The first line; a busy port adds the programs that hold it.
    EXPECT_EQ(failures[0].text.section(QLatin1Char('\n'), 0, 0), QString::fromLatin1(f.text));
    EXPECT_FALSE(theSerialPort.IsOpen());
}

// The session log test shows kMissingPort naming COM200. A missing port and no chosen port both
// give the baud-rate message.
const PortFailure kPortFailures[] = {
    {"MissingPort", kMissingPort, "Communication Error. Check PC baud rate setting, please."},
    {"NoPortChosen", -1, "Communication Error. Check PC baud rate setting, please."},
    {"PortHeldByAnotherProgram", 0, "COM port used by another application"},
};

// The name generator turns each case's name field into its test name.
INSTANTIATE_TEST_SUITE_P(Ports, LiveTaskFailureTest, testing::ValuesIn(kPortFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The runner, as the live form uses it.
class LiveRunnerTest : public LiveTaskTest {
protected:
    // The lambdas run on this thread when WaitFor processes events. The errorMessage handler also
    // records whether ActivityFlags held exactly kActivityLive while the message was being shown.
    void SetUp() override {
        LiveTaskTest::SetUp();
        m_Runner = std::make_unique<CLiveTaskRunner>();
        QObject::connect(m_Runner.get(), &CLiveTaskRunner::received,
                         [this](const LiveBatch& b) { m_Rows += b.Rows; });
        QObject::connect(m_Runner.get(), &CLiveTaskRunner::errorMessage,
                         [this](const QString& caption, const QString& text) {
                             m_Messages << caption + QLatin1Char(':') + text;
                             m_bBitSetDuringMessage = ActivityFlags == kActivityLive;
                         });
    }
    // The runner is destroyed first, ending any running task, before the base clears the flags and
    // tears down the simulator.
    void TearDown() override {
        m_Runner.reset();
        LiveTaskTest::TearDown();
    }

    std::unique_ptr<CLiveTaskRunner> m_Runner;
    QList<LiveRow> m_Rows;
    QStringList m_Messages;
    bool m_bBitSetDuringMessage = false;
};

// Start admits one run and sets kActivityLive, and a second Start while running is refused. Stop
// must return within a second with the bit cleared and the port closed. Another CSerialPort
// opening kSimPort at 115200 without throwing shows the port was released.
TEST_F(LiveRunnerTest, StopClosesThePortPromptlyAndFreesTheLink) {
    const LoggerConfig cfg = LiveOutputs(QStringLiteral("Default"));
    StartLiveRows(cfg, 30);
    ASSERT_TRUE(m_Runner->Start(LiveTaskSetupFrom(cfg)));
    EXPECT_EQ(ActivityFlags.load(), uint32_t(kActivityLive));
    EXPECT_FALSE(m_Runner->Start(LiveTaskSetupFrom(cfg))) << "the live task itself runs";
    ASSERT_TRUE(WaitFor([&] { return m_Rows.size() >= 3; }, 5000));

    const auto stopping = std::chrono::steady_clock::now();
    m_Runner->Stop();
    EXPECT_LT(ElapsedMs(stopping), 1000);
    EXPECT_EQ(ActivityFlags.load(), 0u);
    EXPECT_FALSE(m_Runner->IsRunning());
    EXPECT_FALSE(theSerialPort.IsOpen());
    // Nobody holds the port any longer.
    CSerialPort other;
    EXPECT_NO_THROW(other.Open(kSimPort, 115200));
    other.Close();
    EXPECT_TRUE(m_Messages.isEmpty());

    // Stop with nothing running changes nothing but the live bit.
    ActivityFlags = kActivityRetrieve;
    m_Runner->Stop();
    EXPECT_EQ(ActivityFlags.load(), uint32_t(kActivityRetrieve));
}

// Two runs go to one log file: one stopped by Stop after a row arrived, and one failing on the
// missing port. The file is named by SessionLogPath for today's date in the chosen folder.
TEST_F(LiveRunnerTest, StartStopAndFailureGoToTheSessionLog) {
    QTemporaryDir logs;
    m_Runner->SetSessionLogFolder(logs.path());
    LoggerConfig cfg = LiveOutputs(QStringLiteral("Default"));
    StartLiveRows(cfg, 30);
    ASSERT_TRUE(m_Runner->Start(LiveTaskSetupFrom(cfg)));
    ASSERT_TRUE(WaitFor([&] { return m_Rows.size() >= 1; }, 5000));
    m_Runner->Stop();
    cfg.Link.PortName = QStringLiteral("COM%1").arg(kMissingPort);
    ASSERT_TRUE(m_Runner->Start(LiveTaskSetupFrom(cfg)));
    ASSERT_TRUE(WaitFor([&] { return !m_Runner->IsRunning(); }, 5000));

    QFile log(SessionLogPath(logs.path(), QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = log.readAll().split('\n');
    // The first 13 bytes of each line hold the time and are cut off. The empty last element comes
    // from the final newline.
    for (QByteArray& line : lines)
        line = line.mid(13); // the time
    EXPECT_EQ(lines,
              (QList<QByteArray>{
                  "live start COM7 115200", "live stop", "live start COM200 115200",
                  "live failed: Communication Error. Check PC baud rate setting, please.", ""}));
}

// Each of the other tasks' bits on its own must refuse the start, leave the bit unchanged, and
// never open the port.
TEST_F(LiveRunnerTest, AnotherTasksBitKeepsItFromStarting) {
    const LoggerConfig cfg = LiveOutputs(QStringLiteral("Default"));
    for (uint32_t bit : {kActivityRetrieve, kActivitySend, kActivityReset}) {
        ActivityFlags = bit;
        EXPECT_FALSE(m_Runner->Start(LiveTaskSetupFrom(cfg))) << bit;
        EXPECT_EQ(ActivityFlags.load(), bit);
        EXPECT_FALSE(m_Runner->IsRunning());
        EXPECT_FALSE(theSerialPort.IsOpen());
    }
}

// On a failure the runner ends by itself. While errorMessage is handled the live bit is still set,
// and it is cleared only after that, at which point a new Start is admitted and fails the same
// way.
TEST_F(LiveRunnerTest, AFailureIsShownThenTheLinkIsFree) {
    LoggerConfig cfg = LiveOutputs(QStringLiteral("Default"));
    cfg.Link.PortName = QStringLiteral("COM%1").arg(kMissingPort);
    ASSERT_TRUE(m_Runner->Start(LiveTaskSetupFrom(cfg)));
    ASSERT_TRUE(WaitFor([&] { return !m_Runner->IsRunning(); }, 5000));
    EXPECT_EQ(
        m_Messages,
        QStringList("Error Message:Communication Error. Check PC baud rate setting, please."));
    EXPECT_TRUE(m_bBitSetDuringMessage) << "the link stays taken while the message is up";
    EXPECT_EQ(ActivityFlags.load(), 0u);
    EXPECT_TRUE(m_Runner->Start(LiveTaskSetupFrom(cfg))) << "a new start is admitted";
    ASSERT_TRUE(WaitFor([&] { return !m_Runner->IsRunning(); }, 5000));
    EXPECT_EQ(m_Messages.size(), 2);
}

// Live rows every 20 ms. The 600 ms sleep blocks the test thread, so batches from the first run
// wait in the event queue undelivered when Stop is called. The second config drops Hum, so any
// delivered row with three values would come from the first run.
TEST_F(LiveRunnerTest, RowsOfAnEarlierRunNeverReachALaterOne) {
    LoggerConfig first = LiveOutputs(QStringLiteral("Default"));
    StartLiveRows(first, 20);
    ASSERT_TRUE(m_Runner->Start(LiveTaskSetupFrom(first)));
    // Rows pile up in the event queue while this thread is busy.
    QThread::msleep(600);
    m_Runner->Stop();
    LoggerConfig second = first;
    second.Outputs[1].Input = QStringLiteral("0"); // Hum goes: two columns
    ASSERT_TRUE(m_Runner->Start(LiveTaskSetupFrom(second)));
    // The wait's result is ignored; the assert below only needs at least one row from the second
    // run.
    WaitFor([&] { return m_Rows.size() >= 2; }, 3000);
    m_Runner->Stop();
    ASSERT_FALSE(m_Rows.isEmpty());
    for (const LiveRow& row : m_Rows)
        EXPECT_EQ(row.Values.size(), 2);
}

// Resetting the runner after 250 ms of rows must end the task within a second, clear the bit and
// close the port.
TEST_F(LiveRunnerTest, DestroyingTheRunnerEndsARunningTask) {
    const LoggerConfig cfg = LiveOutputs(QStringLiteral("Default"));
    StartLiveRows(cfg, 30);
    ASSERT_TRUE(m_Runner->Start(LiveTaskSetupFrom(cfg)));
    QThread::msleep(250);
    const auto closing = std::chrono::steady_clock::now();
    m_Runner.reset();
    EXPECT_LT(ElapsedMs(closing), 1000);
    EXPECT_EQ(ActivityFlags.load(), 0u);
    EXPECT_FALSE(theSerialPort.IsOpen());
}

} // namespace
