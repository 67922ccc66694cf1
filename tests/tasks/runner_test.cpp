// The worker runner: signals on the user-interface thread, a message that
// holds the worker until it is acknowledged, the activity bit cleared only
// after the result was taken over, and a prompt end when the program closes.
#include "activity.h"
#include "jobrunner.h"
#include "portlease.h"
#include "tasktestsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <optional>

using namespace corvina;
using namespace corvina::test;

namespace {

// Builds one QCoreApplication on the first call and returns the same one after that. argc and argv
// are static because the application keeps using them for as long as it exists.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "tasks_runner_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Records in m_Events, in the order they are delivered, what the runner emits: each progress
// percent, "finished" and "refresh". It also keeps two flags sampled inside those handlers.
class RunnerTest : public SimulatedLogger {
protected:
    // Closing the program must meet a task that is still running.
    RunnerTest() : SimulatedLogger(InMemoryExcept({"ClosingTheProgram"})) {}

    // App() runs before the runner is made, so an application exists for its signals.
    // ActivityFlags is zeroed so that no bit left by an earlier test shows up. The finished
    // handler checks whether the job's own activity bit is still set at that moment, then merges
    // the outcome into m_Forms. The refresh handler checks whether every activity bit is already
    // clear.
    void SetUp() override {
        App();
        SimulatedLogger::SetUp();
        ActivityFlags = 0;
        m_Runner = std::make_unique<CJobRunner>();
        QObject::connect(m_Runner.get(), &CJobRunner::progress,
                         [this](int percent) { m_Events << QStringLiteral("%1").arg(percent); });
        QObject::connect(m_Runner.get(), &CJobRunner::finished, [this](const JobOutcome& o) {
            m_Events << QStringLiteral("finished");
            m_bBitSetInFinished = (ActivityFlags & ActivityBitOfJob(o.kind)) != 0;
            ApplyTaskOutcome(m_Forms, o.taskOutcome);
        });
        QObject::connect(m_Runner.get(), &CJobRunner::refreshRequested, [this] {
            m_Events << QStringLiteral("refresh");
            m_bIdleAtRefresh = ActivityFlags == 0;
        });
    }
    // The runner is destroyed first, then the simulator is stopped, then the flags are zeroed.
    void TearDown() override {
        m_Runner.reset();
        SimulatedLogger::TearDown();
        ActivityFlags = 0;
    }

    // As the program's starter does: the port's lease first, then the worker.
    bool Start(JobKind kind) {
        // With no lease, the && short-circuits, so Start returns false and the runner is never
        // asked.
        std::optional<CPortLease> lease = CPortLease::Take(ActivityBitOfJob(kind));
        return lease && m_Runner->Start(Job(kind), std::move(*lease));
    }
    // Copies m_Forms as it is at the call, so edits a test makes before starting reach the job.
    JobSettings Job(JobKind kind) const {
        JobSettings settings;
        settings.kind = kind;
        settings.config = m_Forms;
        return settings;
    }

    // Runs the event loop until the runner is idle again.
    bool WaitUntilIdle(int timeoutMs) {
        // processEvents with WaitForMoreEvents blocks until some event comes. The 20 ms tick
        // guarantees one, so the loop condition and the timeout are checked again at least that
        // often.
        QElapsedTimer timer;
        timer.start();
        QTimer tick; // wakes the wait below when no event comes
        tick.start(20);
        while (m_Runner->IsRunning() && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Delivers signals that were still queued when IsRunning turned false, such as finished
        // and refresh.
        QCoreApplication::processEvents();
        return !m_Runner->IsRunning();
    }

    std::unique_ptr<CJobRunner> m_Runner;
    LoggerConfig m_Forms = LinkedConfig();
    QStringList m_Events;
    bool m_bBitSetInFinished = false;
    bool m_bIdleAtRefresh = false;
};

// The progress list ends with a 0 after 100, then "finished", then "refresh". A second Start with
// an empty lease is refused while the first task runs. The System part comes from the logger, so
// the name set above is replaced by the logger's. PortName stays this PC's simulator port.
TEST_F(RunnerTest, RetrieveReportsProgressAndHandsItsResultOverBeforeTheBitClears) {
    m_Forms.System.Name = QStringLiteral("the user's own");
    ASSERT_TRUE(Start(JobKind::Retrieve));
    EXPECT_FALSE(m_Runner->Start(Job(JobKind::Send), CPortLease())) << "a second task started";
    ASSERT_TRUE(WaitUntilIdle(15000));
    EXPECT_EQ(m_Events.join(QLatin1Char(' ')),
              QStringLiteral("3 5 10 20 40 47 54 59 66 70 75 80 90 95 100 0 finished refresh"));
    EXPECT_TRUE(m_bBitSetInFinished);
    EXPECT_TRUE(m_bIdleAtRefresh);
    EXPECT_EQ(m_Forms.System.SN, m_Sim.Config().System.SN);
    EXPECT_EQ(m_Forms.System.Name, QString());
    EXPECT_EQ(m_Forms.Link.PortName, QStringLiteral("COM%1").arg(kSimPort));
}

// The handler blocks in its own 300 ms loop, as a modal box would, and checks that an activity bit
// is still set while it waits. The expected order puts "closed" before "finished". PortSpeed ends
// as the Serial1 value, 38400.
TEST_F(RunnerTest, WorkerWaitsUntilTheMessageIsClosed) {
    m_Forms.Link.PortName = QStringLiteral("COM%1").arg(kMissingPort);
    m_Forms.System.Serial1 = QStringLiteral("38400");
    QObject::connect(m_Runner.get(), &CJobRunner::errorMessage,
                     [this](const QString& caption, const QString& text) {
                         m_Events << caption + QLatin1Char(':') + text;
                         // A modal box runs its own event loop for as long as it is open.
                         QEventLoop box;
                         QTimer::singleShot(300, &box, &QEventLoop::quit);
                         box.exec();
                         m_Events << QStringLiteral("closed");
                         EXPECT_NE(ActivityFlags.load(), 0u);
                     });
    ASSERT_TRUE(Start(JobKind::Send));
    ASSERT_TRUE(WaitUntilIdle(5000));
    EXPECT_EQ(m_Events.join(QLatin1Char('|')),
              QStringLiteral("Error Message:Communication Error. Check PC baud rate setting, "
                             "please.|closed|finished"))
        << "the send asks for no refresh";
    EXPECT_EQ(ActivityFlags.load(), 0u);
    EXPECT_EQ(m_Forms.Link.PortSpeed, QStringLiteral("38400"));
}

// The logger stays silent, and the test waits until it has received one command. Destroying the
// runner must take under 1000 ms, close the port and clear every activity bit.
TEST_F(RunnerTest, ClosingTheProgramEndsARunningTaskPromptly) {
    m_Sim.SetFaults({.silent = true});
    ASSERT_TRUE(Start(JobKind::Retrieve));
    // The task waits for the silent logger's answer to its first command.
    ASSERT_TRUE(m_Sim.WaitForCommands(1, 15000));
    QElapsedTimer timer;
    timer.start();
    m_Runner.reset();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(theSerialPort.IsOpen());
    EXPECT_EQ(ActivityFlags.load(), 0u);
}

// A retrieve takes the System fields but keeps Link, Sensors and PortPresence. A send takes only
// Link.PortSpeed. A retrieve whose result is -1, NoResponse or PortBusy changes nothing. A Default
// task is applied even with NoResponse.
TEST(ApplyOutcomeTest, TakesTheLoggersPartAndKeepsThisPcsChoices) {
    LoggerConfig forms;
    ResetToDefaults(forms);
    forms.Link.PortName = QStringLiteral("COM3");
    forms.Link.PortSpeed = QStringLiteral("115200");
    forms.Link.SetSystemTime = 1;
    forms.Sensors[0].Name = QStringLiteral("PT100");
    forms.PortPresence[3] = 1;

    TaskOutcome retrieved;
    retrieved.task = LoggerTaskKind::Retrieve;
    retrieved.config.System.Name = QStringLiteral("Hut 4");
    retrieved.config.System.DeviceModel = QStringLiteral("Kettering");
    retrieved.config.Link.PortName = QStringLiteral("COM9");
    LoggerConfig after = forms;
    ApplyTaskOutcome(after, retrieved);
    EXPECT_EQ(after.System.Name, QStringLiteral("Hut 4"));
    EXPECT_EQ(after.System.DeviceModel, QStringLiteral("Kettering"));
    EXPECT_EQ(after.Link.PortName, QStringLiteral("COM3"));
    EXPECT_EQ(after.Link.PortSpeed, QStringLiteral("115200"));
    EXPECT_EQ(after.Link.SetSystemTime, 1);
    EXPECT_EQ(after.Sensors[0].Name, QStringLiteral("PT100"));
    EXPECT_EQ(after.PortPresence[3], 1);

    TaskOutcome sent;
    sent.task = LoggerTaskKind::Send;
    sent.config.Link.PortSpeed = QStringLiteral("9600");
    after = forms;
    ApplyTaskOutcome(after, sent);
    EXPECT_EQ(after.Link.PortSpeed, QStringLiteral("9600"));
    EXPECT_EQ(after.System.Name, forms.System.Name);

    // An abandoned or failed retrieve leaves the user's configuration alone;
    // a reset's answer only names what the logger changed.
    for (int result : {-1, int(kResultNoResponse), int(kResultPortBusy)}) {
        retrieved.result = result;
        after = forms;
        ApplyTaskOutcome(after, retrieved);
        EXPECT_EQ(after.System.Name, forms.System.Name) << result;
    }
    TaskOutcome reset = retrieved;
    reset.task = LoggerTaskKind::Default;
    reset.result = int(kResultNoResponse);
    after = forms;
    ApplyTaskOutcome(after, reset);
    EXPECT_EQ(after.System.Name, QStringLiteral("Hut 4"));
}

} // namespace
