// The logger's clock against the simulated logger: a clock 93.4 s behind the
// PC's that gains 20 ppm, read by the retrieve, checked and set on its own.
// In memory, where waiting for the next second passes at once; the setting,
// whose timing matters most, also on a pseudo-terminal at the real pace.
#include "clocktask.h"
#include "tasktestsupport.h"

#include <cmath>

using namespace corvina;
using namespace corvina::test;

namespace {

constexpr double kBehindS = -93.4;

class LoggerClockTest : public SimulatedLogger {
protected:
    explicit LoggerClockTest(SimLine line = SimLine::InMemory) : SimulatedLogger(line) {}

    void SetUp() override {
        SimulatedLogger::SetUp();
        m_Sim.SetClockOffset(kBehindS);
        m_Sim.SetClockDrift(20);
    }

    // The simulated clock's true offset from the PC's, now.
    double TrueOffsetS() const {
        const qint64 pc = ProtocolClock(m_Sim).EpochMs();
        return double(m_Sim.Clock().toMSecsSinceEpoch() - pc) / 1000.0;
    }

    ClockTaskOutcome RunClock(bool precise, bool set, const TaskPacing& pacing = kProtocolPacing,
                              int speed = 115200) {
        ClockTaskRequest request;
        request.portName = QStringLiteral("COM%1").arg(kSimPort);
        request.portSpeed = QString::number(speed);
        request.precise = precise;
        request.set = set;
        CCommandExchange exchange(theSerialPort, pacing);
        return RunClockTask(request, m_Host, exchange);
    }
};

// The stated uncertainty must hold the truth; a generous extra 20 ms covers
// the millisecond steps of the PC clock the simulator runs on.
void ExpectWithinItsUncertainty(const ClockOffset& offset, double truth) {
    ASSERT_TRUE(offset.valid);
    EXPECT_LE(std::abs(offset.offsetS - truth), offset.uncertaintyS + 0.02)
        << "measured " << offset.offsetS << " +- " << offset.uncertaintyS << ", true " << truth;
}

TEST_F(LoggerClockTest, RetrieveMeasuresTheOffsetAtTheIdentityQuery) {
    const TaskOutcome outcome = Run(LoggerTaskKind::Retrieve, LinkedConfig());
    ASSERT_EQ(outcome.result, kResultOk);
    const ClockOffset& offset = outcome.config.System.LoggerClock;
    ExpectWithinItsUncertainty(offset, TrueOffsetS());
    // One reading: half a second for the logger's resolution, half the
    // round trip on top.
    EXPECT_GE(offset.uncertaintyS, 0.5);
    EXPECT_LT(offset.uncertaintyS, 1.0);
    EXPECT_FALSE(offset.precise);
    EXPECT_TRUE(ClockOffsetText(offset).contains(QStringLiteral(" s behind this PC, \u00b1")));

    // Only time stamps were added: the wire is the retrieve's as before.
    const QList<QByteArray> wire = Wire();
    EXPECT_EQ(wire.count("?\r"), 1);
    EXPECT_EQ(wire.size(), 3 + 10 + 1);
}

// The logger reads its clock somewhere between the query's first byte and
// the answer's last; how long the answer takes on the line, and where in it
// the time field lies, must not move the truth out of the stated range.
struct LineCase {
    const char* name;
    int speed;        // bit/s, each byte taking its time on the line
    SimFaults faults; // a longer or later answer
    double offsetS;   // the logger's clock against the PC's
};

class LoggerClockOverTheLine : public LoggerClockTest,
                               public testing::WithParamInterface<LineCase> {};

TEST_P(LoggerClockOverTheLine, CheckHoldsTheTrueOffset) {
    const LineCase& c = GetParam();
    m_Sim.SetFaults(c.faults);
    m_Sim.SetClockOffset(c.offsetS);
    for (const bool precise : {false, true}) {
        SCOPED_TRACE(precise ? "precise" : "single reading");
        const ClockTaskOutcome outcome = RunClock(precise, false, kProtocolPacing, c.speed);
        ASSERT_EQ(outcome.result, kResultOk);
        ExpectWithinItsUncertainty(outcome.before.offset, TrueOffsetS());
    }
}

const LineCase kLineCases[] = {
    {"Fast", 115200, {}, -93.4},
    {"FastAtTheEndOfASecond", 115200, {}, -0.999},
    {"At9600", 9600, {}, 0.25},
    {"At9600WithALongAnswer", 9600, {.oversizeBytes = 300}, -93.4},
    {"At2400", 2400, {}, 12.7},
    {"At1200Late", 1200, {.delayMs = 300}, -0.5},
    {"At1200InPieces", 1200, {.pieceBytes = 16, .piecePauseMs = 40}, 3.001},
};
INSTANTIATE_TEST_SUITE_P(Lines, LoggerClockOverTheLine, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoggerClockTest, RetrieveWithoutAnAnswerKeepsNoEarlierOffset) {
    LoggerConfig start = LinkedConfig();
    start.System.LoggerClock = {true, 12.0, 0.1, 1, true};
    m_Sim.SetFaults({.silent = true});
    const TaskOutcome outcome = Run(LoggerTaskKind::Retrieve, start, kQuickSilentPacing);
    EXPECT_EQ(outcome.result, kResultNoResponse);
    EXPECT_FALSE(outcome.config.System.LoggerClock.valid);
}

TEST_F(LoggerClockTest, CheckStatesAnUncertaintyThatHoldsTheTrueOffset) {
    for (const bool precise : {false, true}) {
        SCOPED_TRACE(precise ? "precise" : "single reading");
        m_Sim.ClearReceivedCommands();
        const ClockTaskOutcome outcome = RunClock(precise, false);
        ASSERT_EQ(outcome.result, kResultOk);
        const ClockOffset& offset = outcome.before.offset;
        ExpectWithinItsUncertainty(offset, TrueOffsetS());
        EXPECT_EQ(offset.precise, precise);
        if (precise) {
            EXPECT_LE(offset.uncertaintyS, 0.2);
            EXPECT_NEAR(offset.offsetS, TrueOffsetS(), 0.2);
        } else {
            EXPECT_EQ(outcome.before.readings.size(), 1u);
        }
        // A check changes nothing: the handshake, identity queries, the exit.
        for (const QByteArray& line : Wire())
            EXPECT_TRUE(line == "\r" || line == "Exit\r" || line == "Service\r" || line == "?\r")
                << line.constData();
        EXPECT_FALSE(outcome.timeSent);
    }
}

class LoggerClockOnEachLine : public LoggerClockTest, public testing::WithParamInterface<SimLine> {
protected:
    LoggerClockOnEachLine() : LoggerClockTest(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Line, LoggerClockOnEachLine,
                         testing::Values(SimLine::InMemory, SimLine::PseudoTerminal),
                         [](const testing::TestParamInfo<SimLine>& info) {
                             return info.param == SimLine::InMemory ? "InMemory" : "PseudoTerminal";
                         });

TEST_P(LoggerClockOnEachLine, SetPutsTheClockWithinHalfASecondWithOnlyTheTimeLines) {
    const ClockTaskOutcome outcome = RunClock(false, true);
    ASSERT_EQ(outcome.result, kResultOk);
    EXPECT_TRUE(outcome.timeSent);
    EXPECT_NEAR(TrueOffsetS(), 0.0, 0.5);
    ExpectWithinItsUncertainty(outcome.after.offset, TrueOffsetS());
    EXPECT_NEAR(outcome.after.offset.offsetS, 0.0, 0.5);
    EXPECT_LE(outcome.after.offset.uncertaintyS, 0.2);

    // Three sessions: the check, the setting, the read-back. The setting
    // holds the handshake, the date and time lines and the exit, nothing more.
    const QList<QByteArray> wire = Wire();
    const QList<QByteArray> handshake{"\r", "Exit\r", "Service\r"};
    QList<qsizetype> starts;
    for (qsizetype i = 0; i + 2 < wire.size(); ++i)
        if (wire.mid(i, 3) == handshake)
            starts << i;
    ASSERT_EQ(starts.size(), 3) << wire.size();
    const QList<QByteArray> setting = wire.mid(starts[1], starts[2] - starts[1]);
    ASSERT_EQ(setting.size(), 6);
    EXPECT_EQ(setting.mid(0, 3), handshake);
    EXPECT_TRUE(setting[3].startsWith("Date ") && setting[3].endsWith("\r")) << setting[3].data();
    EXPECT_TRUE(setting[4].startsWith("Time ") && setting[4].endsWith("\r")) << setting[4].data();
    EXPECT_EQ(setting[5], "Exit\r");
    for (qsizetype i = 0; i < wire.size(); ++i)
        if (i < starts[1] || i >= starts[2])
            EXPECT_TRUE(handshake.contains(wire[i]) || wire[i] == "?\r") << wire[i].constData();
    EXPECT_EQ(m_Sim.SaveCount(), 0);
}

TEST_F(LoggerClockTest, SetAroundTheLoggersMidnightKeepsTheDate) {
    // The logger's own midnight falls between the date and the time line
    // unless the setting waits for it.
    m_Sim.SetClock(QDateTime(QDate::currentDate(), QTime(23, 59, 58, 600)));
    const ClockTaskOutcome outcome = RunClock(false, true);
    ASSERT_EQ(outcome.result, kResultOk);
    EXPECT_NEAR(TrueOffsetS(), 0.0, 0.5);
}

TEST_F(LoggerClockTest, SilentLoggerIsNoResponseAndNothingIsSet) {
    m_Sim.SetFaults({.silent = true});
    const ClockTaskOutcome outcome = RunClock(true, true, kQuickPacing);
    EXPECT_EQ(outcome.result, kResultNoResponse);
    EXPECT_FALSE(outcome.before.offset.valid);
    EXPECT_FALSE(outcome.timeSent);
    for (const QByteArray& line : Wire())
        EXPECT_FALSE(line.startsWith("Date") || line.startsWith("Time")) << line.constData();
    ASSERT_FALSE(m_Host.Messages().empty());
    EXPECT_EQ(m_Host.Messages().back().text, "No Response from Datalogger");
}

} // namespace
