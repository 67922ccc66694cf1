// The silence of a logger that leaves a command unanswered: counted from the
// command's first attempt in whole seconds, started anew by every byte, and
// ended with the command; against the simulated logger made silent or slow.
#include "answerwait.h"
#include "commandexchange.h"
#include "tasktestsupport.h"

#include <optional>
#include <vector>

using namespace corvina;
using namespace corvina::test;

namespace {

using namespace std::chrono_literals;

// One event of a command's life: ms after the start, what happened.
struct WaitEvent {
    enum Kind { Sent, Empty, Bytes } kind;
    int ms;
};

struct WaitCase {
    const char* name;
    std::vector<WaitEvent> events;
    std::vector<int> reports; // including the one at the command's end
};

const WaitCase kWaitCases[] = {
    {"AnAnswerWithinASecondReportsNothing",
     {{WaitEvent::Sent, 0},
      {WaitEvent::Empty, 100},
      {WaitEvent::Empty, 999},
      {WaitEvent::Bytes, 999}},
     {}},
    {"SilenceCountsUpInWholeSecondsOnce",
     {{WaitEvent::Sent, 0},
      {WaitEvent::Empty, 1000},
      {WaitEvent::Empty, 1500},
      {WaitEvent::Empty, 2100},
      {WaitEvent::Empty, 2900}},
     {1, 2, 0}},
    {"ASlowReadMaySkipASecond",
     {{WaitEvent::Sent, 0}, {WaitEvent::Empty, 1100}, {WaitEvent::Empty, 3400}},
     {1, 3, 0}},
    {"ARepeatOfTheCommandKeepsCounting",
     {{WaitEvent::Sent, 0},
      {WaitEvent::Empty, 1200},
      {WaitEvent::Sent, 1300},
      {WaitEvent::Empty, 2000}},
     {1, 2, 0}},
    {"BytesEndTheWaitAndStartTheSilenceAnew",
     {{WaitEvent::Sent, 0},
      {WaitEvent::Empty, 1200},
      {WaitEvent::Bytes, 1300},
      {WaitEvent::Empty, 2200},
      {WaitEvent::Empty, 2300}},
     {1, 0, 1, 0}},
    {"ReadsBeforeTheCommandWentOutCountNothing",
     {{WaitEvent::Empty, 5000}, {WaitEvent::Sent, 5000}, {WaitEvent::Empty, 5500}},
     {}},
};

class AnswerWaitTest : public testing::TestWithParam<WaitCase> {};

TEST_P(AnswerWaitTest, ReportsTheSilence) {
    const WaitCase& c = GetParam();
    std::vector<int> reports;
    const AnswerWaitReport report = [&](int seconds) { reports.push_back(seconds); };
    const auto start = CAnswerWait::Clock::now();
    {
        CAnswerWait wait(report);
        for (const WaitEvent& e : c.events) {
            const auto at = start + std::chrono::milliseconds(e.ms);
            if (e.kind == WaitEvent::Sent)
                wait.Sent(at);
            else
                wait.Read(e.kind == WaitEvent::Bytes ? 5 : 0, at);
        }
    }
    EXPECT_EQ(reports, c.reports);
}

INSTANTIATE_TEST_SUITE_P(Events, AnswerWaitTest, testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerWaitTextTest, NamesThePortAndTheSeconds) {
    EXPECT_EQ(AnswerWaitText(QStringLiteral("COM7"), 3),
              QStringLiteral("Waiting for the logger on COM7: no answer for 3 s"));
}

// --- the exchange's reports against the simulated logger --------------------

// In memory: the seconds counted are the port's, so the count is exact and
// the three attempts take no real time.
class ExchangeSilenceTest : public SimulatedLogger {
protected:
    ExchangeSilenceTest() : SimulatedLogger(SimLine::InMemory) {}

    // Sends "Service\r" at the protocol's pacing: three attempts of eleven
    // reads of 100 ms each.
    int Exchange(std::vector<int>& reports) {
        CSerialPort port;
        CCommandExchange exchange(port);
        exchange.SetAnswerWaitReport([&](int seconds) { reports.push_back(seconds); });
        exchange.OpenTaskPort(QStringLiteral("COM%1").arg(kSimPort), QStringLiteral("115200"));
        const int result = exchange.SendAndWait("Service\r", "Service mode started", 10);
        port.Close();
        return result;
    }
};

TEST_F(ExchangeSilenceTest, ASilentLoggerCountsUpUntilTheCommandGivesUp) {
    m_Sim.SetFaults({.silent = true});
    std::vector<int> reports;
    EXPECT_EQ(Exchange(reports), kResultNoResponse);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), 1);
    EXPECT_EQ(reports.back(), 0);
    // Three attempts of more than a second each; a loaded machine may skip
    // a second but never counts down.
    EXPECT_GE(reports[reports.size() - 2], 3);
    for (size_t i = 1; i + 1 < reports.size(); ++i)
        EXPECT_GT(reports[i], reports[i - 1]);
}

TEST_F(ExchangeSilenceTest, ALateAnswerEndsTheWait) {
    m_Sim.SetFaults({.delayMs = 1600});
    std::vector<int> reports;
    EXPECT_EQ(Exchange(reports), kResultOk);
    // The answer ends the count with 0. Whether it comes in the attempt it
    // answers or, its bytes purged by a resend, in a later one depends on
    // the machine's timing; either way the count only goes up until then.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), 1);
    EXPECT_EQ(reports.back(), 0);
    for (size_t i = 1; i + 1 < reports.size(); ++i)
        EXPECT_GT(reports[i], reports[i - 1]);
}

} // namespace
