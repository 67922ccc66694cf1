// A logger whose cable is pulled in the middle of a task: the line fails as
// an unplugged USB adapter's does. Every task ends at once with the port
// failure's message and the port closed, and the next task works as soon as
// the logger is back. In memory, so that the cable goes at an exact command
// and the times are the protocol's own; a pseudo-terminal hung up by another
// thread is the fault matrix's ClosedMidTask.
#include "tasktestsupport.h"

#include <atomic>

using namespace corvina;
using namespace corvina::test;

namespace {

struct UnplugCase {
    const char* name;
    LoggerTaskKind task;
    int commandsBefore; // the cable goes once the logger received this many
};

void PrintTo(const UnplugCase& c, std::ostream* os) {
    *os << c.name;
}

class UnplugTest : public SimulatedLogger, public testing::WithParamInterface<UnplugCase> {
protected:
    UnplugTest() : SimulatedLogger(SimLine::InMemory) {}
};

TEST_P(UnplugTest, EndsAtOnceAndTheNextTaskWorks) {
    const UnplugCase& c = GetParam();
    std::atomic<qint64> unpluggedAt{-1};
    const ProtocolTimer clock(m_Sim);
    ASSERT_TRUE(m_Sim.PullCableAfter(c.commandsBefore, [&] { unpluggedAt = clock.elapsed(); }));
    const TaskOutcome outcome = Run(c.task, LinkedConfig());
    const qint64 endedAt = clock.elapsed();

    ASSERT_GE(unpluggedAt.load(), 0);
    EXPECT_EQ(outcome.result, kResultPortFailure);
    // One read's time-out and the task's last pause at most.
    EXPECT_LT(endedAt - unpluggedAt.load(), 1500) << "the task went on after the cable was pulled";
    EXPECT_FALSE(theSerialPort.IsOpen());
    const auto messages = m_Host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Communication Error. Check PC baud rate setting, please.");

    m_Sim.Stop();
    QString error;
    ASSERT_TRUE(m_Sim.Start(kSimPort, &error)) << error.toStdString();
    EXPECT_EQ(Run(LoggerTaskKind::Retrieve, LinkedConfig()).result, kResultOk);
}

const UnplugCase kCases[] = {
    {"RetrieveAfterTheHandshake", LoggerTaskKind::Retrieve, 4},
    {"RetrieveInTheQueries", LoggerTaskKind::Retrieve, 7},
    {"SendInTheConfigurationLines", LoggerTaskKind::Send, 20},
    {"ResetAfterTheHandshake", LoggerTaskKind::Default, 3},
};

INSTANTIATE_TEST_SUITE_P(Tasks, UnplugTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
