// Every logger task against every way a logger or its line can misbehave:
// the task ends within its bound with its result and message, leaves the
// task word clear and the port closed, and the next task against a healthy
// logger works.
#include "activity.h"
#include "livetask.h"
#include "tasktestsupport.h"

#include <atomic>
#include <optional>
#include <thread>

using namespace corvina;
using namespace corvina::test;

namespace {

enum class Task { Retrieve, Send, Reset, Live };

enum class Fault {
    Silent,          // reads, never answers
    StopsAfterFive,  // answers five commands, then falls silent
    AnswersLate,     // every answer 60 ms late
    AnswersInPieces, // 64 bytes at a time, each piece a read of its own
    Garbage,         // a byte to drop after every seven
    OversizedAnswer,
    ClosedMidTask, // the other side of the line goes away after four commands
    PortHeld,      // another program holds the port
};

struct MatrixCase {
    const char* name;
    Task task;
    Fault fault;
    int result;          // the task's result
    const char* message; // the first line of the message shown, or "" for none
    int boundMs;         // the task ends within this time
    // The protocol's own pace, or for the long ways to a failure (every
    // command awaited to the end, a send's every line tried three times) the
    // compressed pace, which gives an answer 200 ms (quick) or nothing (silent).
    TaskPacing pacing = kProtocolPacing;
};

void PrintTo(const MatrixCase& c, std::ostream* os) {
    *os << c.name;
}

SimFaults FaultsOf(Fault fault) {
    switch (fault) {
    case Fault::Silent:
        return {.silent = true};
    case Fault::StopsAfterFive:
        return {.stopAfter = 5};
    case Fault::AnswersLate:
        return {.delayMs = 60};
    case Fault::AnswersInPieces:
        return {.pieceBytes = 64, .piecePauseMs = 15};
    case Fault::Garbage:
        return {.garbageEvery = 7};
    case Fault::OversizedAnswer:
        return {.oversizeBytes = 12000};
    default:
        return {};
    }
}

LoggerTaskKind KindOf(Task task) {
    switch (task) {
    case Task::Send:
        return LoggerTaskKind::Send;
    case Task::Reset:
        return LoggerTaskKind::Default;
    default:
        return LoggerTaskKind::Retrieve;
    }
}

// What the logger says wrongly runs in memory; what happens to the line
// itself (it goes away, another program holds it) and the live view's
// listening in real time stay on a pseudo-terminal.
SimLine LineOf(const MatrixCase& c) {
    const bool lineFault = c.fault == Fault::ClosedMidTask || c.fault == Fault::PortHeld;
    return lineFault || c.task == Task::Live ? SimLine::PseudoTerminal : SimLine::InMemory;
}

class FaultMatrixTest : public SimulatedLogger, public testing::WithParamInterface<MatrixCase> {
protected:
    FaultMatrixTest() : SimulatedLogger(LineOf(GetParam())) {}

    void SetUp() override {
        SimulatedLogger::SetUp();
        ActivityFlags = 0;
    }
    void TearDown() override {
        ActivityFlags = 0;
        SimulatedLogger::TearDown();
    }

    // Runs the task as the runner does: its bit set while it works.
    int RunTask(const MatrixCase& c, std::vector<ShownMessage>& shown) {
        const LoggerConfig cfg = LinkedConfig();
        if (c.task == Task::Live)
            return RunLive(cfg, shown);
        const LoggerTaskKind kind = KindOf(c.task);
        ActivityFlags.fetch_or(ActivityBitOf(kind));
        const TaskOutcome outcome = Run(kind, cfg, c.pacing);
        ActivityFlags.fetch_and(~ActivityBitOf(kind));
        shown = m_Host.Messages();
        return outcome.result;
    }

    // The live view listens until it is stopped, or until the line fails.
    // It is stopped once five reads brought lines, or after 1.5 s of a silent
    // line.
    static int RunLive(const LoggerConfig& cfg, std::vector<ShownMessage>& shown) {
        class Host : public CLiveTaskHost {
        public:
            void Received(LiveBatch batch) override {
                if (!batch.LastLine.isEmpty())
                    ++reads;
            }
            std::atomic<int> reads{0}; // that brought lines
            void Failed(const QString& caption, const QString& text) override {
                std::lock_guard lock(m_mutex);
                m_shown.push_back({caption, text});
            }
            std::vector<ShownMessage> Shown() {
                std::lock_guard lock(m_mutex);
                return m_shown;
            }

        private:
            std::mutex m_mutex;
            std::vector<ShownMessage> m_shown;
        } host;
        CLiveStop stop;
        ActivityFlags = kActivityLive;
        std::atomic<bool> done{false};
        std::thread stopper([&] {
            for (int waited = 0; waited < 1500 && !done.load() && host.reads.load() < 5;
                 waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ActivityFlags = 0; // what Stop on the live form does
            stop.Request();
        });
        const int result = LiveViewThread(LiveTaskSetupFrom(cfg), host, stop);
        done = true;
        stopper.join();
        ActivityFlags = 0;
        shown = host.Shown();
        return result;
    }
};

TEST_P(FaultMatrixTest, EndsWithItsResultAndTheNextTaskWorks) {
    const MatrixCase& c = GetParam();
    m_Sim.SetFaults(FaultsOf(c.fault));
    if (c.task == Task::Live)
        m_Sim.StartLive(50);
    std::optional<PortHolder> holder;
    if (c.fault == Fault::PortHeld) {
        holder.emplace(kSimPort);
        ASSERT_TRUE(holder->Holding());
    }
    std::thread cable;
    if (c.fault == Fault::ClosedMidTask)
        cable = std::thread([this, live = c.task == Task::Live] {
            if (live)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            else
                m_Sim.WaitForCommands(4, 30000);
            m_Sim.Stop();
        });

    const ProtocolTimer clock(m_Sim);
    std::vector<ShownMessage> shown;
    const int result = RunTask(c, shown);
    const qint64 took = clock.elapsed();
    if (cable.joinable())
        cable.join();

    EXPECT_EQ(result, c.result);
    EXPECT_LT(took, c.boundMs);
    if (*c.message) {
        ASSERT_EQ(shown.size(), 1u);
        // A send that went through lists what went unanswered.
        EXPECT_EQ(shown[0].caption, c.result == kResultOk ? kNoResponseCaption : "Error Message");
        EXPECT_EQ(shown[0].text.section(QLatin1Char('\n'), 0, 0), QString::fromLatin1(c.message));
    } else {
        EXPECT_TRUE(shown.empty()) << shown[0].text.toStdString();
    }
    EXPECT_EQ(ActivityFlags.load(), 0u);
    EXPECT_FALSE(theSerialPort.IsOpen());

    // A healthy logger afterwards. Only its result counts here, so the
    // retrieve runs compressed: on a pseudo-terminal the protocol's pace
    // would add 2.6 s to every row.
    holder.reset();
    if (!m_Sim.IsRunning()) {
        QString error;
        ASSERT_TRUE(m_Sim.Start(kSimPort, &error)) << error.toStdString();
    }
    m_Sim.SetFaults({});
    m_Sim.StopLive();
    EXPECT_EQ(Run(LoggerTaskKind::Retrieve, LinkedConfig(), kQuickPacing).result, kResultOk);
}

constexpr const char* kNoResponse = "No Response from Datalogger";
constexpr const char* kNotExpected = "No Expected  Response from Datalogger";
constexpr const char* kSendNotExpected = "No Expected Response from Datalogger";
constexpr const char* kBusy = "COM port used by another application";
constexpr const char* kLineFailed = "Communication Error. Check PC baud rate setting, please.";

// A send at the protocol's pace takes 21 s: the send rows run at the
// compressed pace, which still gives an answering logger 200 ms a command.
const MatrixCase kMatrix[] = {
    // task, fault, result, message, bound (ms), pace
    {"RetrieveSilent", Task::Retrieve, Fault::Silent, kResultNoResponse, kNoResponse, 15000},
    {"RetrieveStopsAfterFive", Task::Retrieve, Fault::StopsAfterFive, kResultNoResponse,
     kNoResponse, 15000, kQuickSilentPacing},
    {"RetrieveAnswersLate", Task::Retrieve, Fault::AnswersLate, kResultOk, "", 15000},
    {"RetrieveAnswersInPieces", Task::Retrieve, Fault::AnswersInPieces, kResultOk, "", 30000},
    {"RetrieveGarbage", Task::Retrieve, Fault::Garbage, kResultOk, "", 15000},
    {"RetrieveOversized", Task::Retrieve, Fault::OversizedAnswer, kResultNotExpected, kNotExpected,
     15000},
    {"RetrieveClosedMidTask", Task::Retrieve, Fault::ClosedMidTask, kResultPortFailure, kLineFailed,
     15000},
    {"RetrievePortHeld", Task::Retrieve, Fault::PortHeld, kResultPortBusy, kBusy, 5000},

    {"SendSilent", Task::Send, Fault::Silent, kResultNoResponse, kNoResponse, 15000, kQuickPacing},
    {"SendStopsAfterFive", Task::Send, Fault::StopsAfterFive, kResultOk, "MeasInterval 0", 30000,
     kQuickSilentPacing},
    {"SendAnswersLate", Task::Send, Fault::AnswersLate, kResultOk, "", 60000, kQuickPacing},
    {"SendAnswersInPieces", Task::Send, Fault::AnswersInPieces, kResultOk, "", 60000, kQuickPacing},
    {"SendGarbage", Task::Send, Fault::Garbage, kResultOk, "", 30000, kQuickPacing},
    {"SendOversized", Task::Send, Fault::OversizedAnswer, kResultNotExpected, kSendNotExpected,
     15000, kQuickPacing},
    {"SendClosedMidTask", Task::Send, Fault::ClosedMidTask, kResultPortFailure, kLineFailed, 15000,
     kQuickPacing},
    {"SendPortHeld", Task::Send, Fault::PortHeld, kResultPortBusy, kBusy, 5000, kQuickPacing},

    {"ResetSilent", Task::Reset, Fault::Silent, kResultNoResponse, kNoResponse, 15000},
    {"ResetStopsAfterFive", Task::Reset, Fault::StopsAfterFive, kResultOk, "", 15000},
    {"ResetAnswersLate", Task::Reset, Fault::AnswersLate, kResultOk, "", 15000},
    {"ResetAnswersInPieces", Task::Reset, Fault::AnswersInPieces, kResultOk, "", 15000},
    {"ResetGarbage", Task::Reset, Fault::Garbage, kResultOk, "", 15000},
    {"ResetOversized", Task::Reset, Fault::OversizedAnswer, kResultNotExpected, kNotExpected,
     15000},
    {"ResetClosedMidTask", Task::Reset, Fault::ClosedMidTask, kResultPortFailure, kLineFailed,
     15000},
    {"ResetPortHeld", Task::Reset, Fault::PortHeld, kResultPortBusy, kBusy, 5000},

    // The live view sends nothing: answers do not matter, the line does. It
    // listens until it is stopped (after five reads of lines or 1.5 s here).
    {"LiveSilent", Task::Live, Fault::Silent, kResultOk, "", 5000},
    {"LiveAnswersInPieces", Task::Live, Fault::AnswersInPieces, kResultOk, "", 5000},
    {"LiveGarbage", Task::Live, Fault::Garbage, kResultOk, "", 5000},
    {"LiveClosedMidTask", Task::Live, Fault::ClosedMidTask, kResultPortFailure, kLineFailed, 5000},
    {"LivePortHeld", Task::Live, Fault::PortHeld, kResultPortBusy, kBusy, 5000},
};

INSTANTIATE_TEST_SUITE_P(Matrix, FaultMatrixTest, testing::ValuesIn(kMatrix),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
