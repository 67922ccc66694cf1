// The simulated logger's protocol on its own clock, and behind the in-memory
// line that the program's port opens like any other COM port.

#include "commandexchange.h"
#include "loggersim.h"
#include "serialport.h"
#include "simprotocol.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

// Lets gtest print a QByteArray in failure messages. Percent-encoding shows CR and LF as %0D and
// %0A, while letters, digits and the listed punctuation stay readable.
void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toPercentEncoding(" ,.:;=?+-_@()").toStdString() << '"';
}

using namespace corvina;

namespace {

// A clock the test moves by hand.
class HandClock : public SimClock {
public:
    qint64 SteadyMs() override { return m_nMs; }
    // Epoch time is steady time plus a fixed base, so one Advance moves both clocks by the same
    // amount.
    qint64 EpochMs() override { return kEpochMs + m_nMs; }
    void Advance(qint64 ms) { m_nMs += ms; }

    static constexpr qint64 kEpochMs = 1'700'000'000'000;

private:
    // Steady time starts at 1000 ms, not at zero.
    qint64 m_nMs = 1000;
};

// Everything the protocol hands to its line.
struct Sent {
    QList<SimChunk> chunks;
    // The callback records each chunk and always accepts it. It captures this, so the Sent must
    // outlive every use of the callback.
    SimProtocol::Output Output() {
        return [this](const SimChunk& chunk) {
            chunks << chunk;
            return true;
        };
    }
    // Joins the chunks in order, so chunk boundaries, pauses and live-row flags are lost.
    QByteArray Bytes() const {
        QByteArray all;
        for (const SimChunk& c : chunks)
            all += c.bytes;
        return all;
    }
};

class SimProtocolTest : public testing::Test {
protected:
    SimProtocolTest() { m_Protocol.Begin(); }
    void Feed(const QByteArray& bytes) {
        m_Protocol.Feed(bytes.constData(), bytes.size(), 0, m_Sent.Output());
    }

    HandClock m_Clock;
    SimProtocol m_Protocol{m_Clock};
    Sent m_Sent;
};

// An LF belongs to the command before it only while it follows the CR
// closely; the observer hears of a command once nothing more can join it.
struct TerminatorCase {
    const char* name;
    int lfAfterMs;
    QList<QByteArray> commands;
    QList<QByteArray> observed;
};

class TerminatorTest : public SimProtocolTest,
                       public testing::WithParamInterface<TerminatorCase> {};

TEST_P(TerminatorTest, TheLfJoinsItsCommandOnlyWithinTheGrace) {
    QList<QByteArray> observed;
    m_Protocol.SetCommandObserver([&](const QByteArray& c) { observed << c; });
    m_Protocol.Begin();
    Feed("Exit\r");
    // Polling after the wait gives the protocol its chance to end the command on the CR alone
    // before the LF arrives.
    m_Clock.Advance(GetParam().lfAfterMs);
    m_Protocol.Poll(m_Sent.Output());
    Feed("\n");
    // A further 100 ms and a Poll settle whatever is still pending, so both lists are final when
    // they are checked.
    m_Clock.Advance(100);
    m_Protocol.Poll(m_Sent.Output());
    EXPECT_EQ(m_Protocol.ReceivedCommands(), GetParam().commands);
    EXPECT_EQ(observed, GetParam().observed);
}

// The grace is inclusive. An LF 5 ms or exactly kLfGraceMs after the CR joins the command; one
// more millisecond leaves the command as "Exit\r", and the late LF adds no command of its own. The
// observer never hears a premature "Exit\r" in the joined cases. The last argument names each case
// by its name field.
INSTANTIATE_TEST_SUITE_P(
    Lf, TerminatorTest,
    testing::Values(TerminatorCase{"Close", 5, {"Exit\r\n"}, {"Exit\r\n"}},
                    TerminatorCase{
                        "AtTheGrace", SimProtocol::kLfGraceMs, {"Exit\r\n"}, {"Exit\r\n"}},
                    TerminatorCase{"Late", SimProtocol::kLfGraceMs + 1, {"Exit\r"}, {"Exit\r"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The 32-byte answer is the echoed "Service\r" followed by the reply. In pieces of at most 4 bytes
// it makes at least 8 chunks: the first carries the 60 ms delay and each later chunk the 15 ms
// pause.
TEST_F(SimProtocolTest, AnAnswerInPiecesCarriesTheDelayFirstAndThePauseBetween) {
    m_Protocol.SetFaults({.delayMs = 60, .pieceBytes = 4, .piecePauseMs = 15});
    Feed("Service\r");
    EXPECT_EQ(m_Sent.Bytes(), "Service\r\r\nService mode started\r\n");
    // More than two chunks guarantees that later pieces exist whose pause can be checked.
    ASSERT_GT(m_Sent.chunks.size(), 2);
    for (qsizetype i = 0; i < m_Sent.chunks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(m_Sent.chunks[i].bytes.size(), 4);
        EXPECT_EQ(m_Sent.chunks[i].pauseMs, i == 0 ? 60 : 15);
        EXPECT_FALSE(m_Sent.chunks[i].liveRow);
    }
}

// The callback accepts the first chunk (offered becomes 1) and refuses the second. The count stays
// at 2, so nothing is offered after the refusal.
TEST_F(SimProtocolTest, ALineTheOutputRefusesEndsTheAnswer) {
    m_Protocol.SetFaults({.pieceBytes = 4});
    int offered = 0;
    m_Protocol.Feed("Service\r", 8, 0, [&](const SimChunk&) { return ++offered < 2; });
    EXPECT_EQ(offered, 2);
}

TEST_F(SimProtocolTest, Serial2ChangesTheSpeedAndAnswersNothing) {
    Feed("Service\r");
    // Dropping Service's answer leaves only what Serial2 sends to be checked.
    m_Sent.chunks.clear();
    Feed("Serial2 9600\r");
    EXPECT_TRUE(m_Sent.chunks.isEmpty());
    EXPECT_EQ(m_Protocol.LineSpeed(), 9600);
}

// The first row is due at once, yet the first Poll only schedules it for now + 100. After 99 ms
// nothing is due; at 100 ms one live-row chunk ending in CRLF goes out. Once in service mode, 500
// ms pass with no row.
TEST_F(SimProtocolTest, LiveRowsComeOnTheirClockAndNotInServiceMode) {
    m_Protocol.StartLive(100);
    EXPECT_EQ(m_Protocol.NextDueMs(), m_Clock.SteadyMs());
    m_Protocol.Poll(m_Sent.Output()); // times the first row
    EXPECT_TRUE(m_Sent.chunks.isEmpty());
    EXPECT_EQ(m_Protocol.NextDueMs(), m_Clock.SteadyMs() + 100);
    m_Clock.Advance(99);
    m_Protocol.Poll(m_Sent.Output());
    EXPECT_TRUE(m_Sent.chunks.isEmpty());
    m_Clock.Advance(1);
    m_Protocol.Poll(m_Sent.Output());
    ASSERT_EQ(m_Sent.chunks.size(), 1);
    EXPECT_TRUE(m_Sent.chunks[0].liveRow);
    EXPECT_TRUE(m_Sent.chunks[0].bytes.endsWith("\r\n"));

    Feed("Service\r");
    m_Sent.chunks.clear();
    m_Clock.Advance(500);
    m_Protocol.Poll(m_Sent.Output());
    EXPECT_TRUE(m_Sent.chunks.isEmpty());
}

// The offset is given in seconds, so -30 puts the logger 30000 ms behind. Drift counts only from
// SetClockDrift: 10,000,000 ms at 100 ppm gains 1000 ms, giving -29000. The 10000 ms that passed
// before the drift was set added nothing.
TEST_F(SimProtocolTest, TheLoggersClockRunsOnTheClockGiven) {
    m_Protocol.SetClockOffset(-30);
    EXPECT_EQ(m_Protocol.LoggerClock().toMSecsSinceEpoch(), m_Clock.EpochMs() - 30000);
    m_Clock.Advance(10000);
    EXPECT_EQ(m_Protocol.LoggerClock().toMSecsSinceEpoch(), m_Clock.EpochMs() - 30000);
    m_Protocol.SetClockDrift(100); // 100 ppm: 1 s in 10000 s
    m_Clock.Advance(10'000'000);
    EXPECT_EQ(m_Protocol.LoggerClock().toMSecsSinceEpoch(), m_Clock.EpochMs() - 29000);
}

// --- The in-memory line behind the program's port ---------------------------

constexpr int kPort = 7;

class MemoryLineTest : public testing::Test {
protected:
    // The simulator has to be running before the port opens, because opening with no simulator
    // behind it throws.
    void SetUp() override {
        ASSERT_TRUE(m_Ports.isValid());
        qputenv("CORVINASETUP_PORTS", m_Ports.path().toLocal8Bit());
        QString error;
        ASSERT_TRUE(m_Sim.Start(kPort, &error)) << error.toStdString();
        m_Port.Open(kPort, 115200);
    }
    // Closes the port before stopping the simulator it talks to.
    void TearDown() override {
        m_Port.Close();
        m_Sim.Stop();
    }
    // Milliseconds since the virtual clock's epoch; the tests use only differences between two
    // readings.
    qint64 VirtualMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   m_Sim.VirtualClock()->Now().time_since_epoch())
            .count();
    }
    // A byte takes 10 bits on the line: about 0.087 ms at 115200, 1.04 ms at 9600 and 8.33 ms at
    // 1200.
    static double ByteMs(uint32_t baud) { return 10 * 1000.0 / baud; }
    // Shrinks the buffer to the count ReadEx returns, so a read that times out yields an empty
    // array.
    QByteArray Read(uint32_t n = 128) {
        QByteArray buf(int(n), '\0');
        buf.resize(int(m_Port.ReadEx(buf.data(), n)));
        return buf;
    }

    QTemporaryDir m_Ports;
    LoggerSim m_Sim{SimLine::InMemory};
    CSerialPort m_Port;
};

// Port and simulator share one clock object. With the simulator silent, the read returns nothing
// after exactly its 100 ms total time-out, and Sleep(50) moves that same clock by exactly 50 ms.
TEST_F(MemoryLineTest, TheTimeOutsAndPausesRunOnTheSharedVirtualClock) {
    ASSERT_NE(m_Sim.VirtualClock(), nullptr);
    EXPECT_EQ(&m_Port.Clock(), m_Sim.VirtualClock());
    m_Sim.SetFaults({.silent = true});
    // In these tests the first field is the interval time-out between bytes and the third is the
    // read's total time-out.
    m_Port.SetTimeouts({0, 0, 100, 0, 0});
    m_Port.WriteEx("Service\r", 8);
    const qint64 start = VirtualMs();
    EXPECT_TRUE(Read().isEmpty());
    EXPECT_EQ(VirtualMs() - start, 100);

    CCommandExchange exchange(m_Port);
    exchange.Sleep(50);
    EXPECT_EQ(VirtualMs() - start, 150);
}

// The 30 ms pause after the first 8-byte piece outlasts the 10 ms interval time-out, so the read
// ends with the echo alone. That takes 40 + 16 × 0.087 + 10 ≈ 51.4 ms.
TEST_F(MemoryLineTest, APauseLongerThanTheIntervalTimeOutEndsARead) {
    m_Sim.SetFaults({.delayMs = 40, .pieceBytes = 8, .piecePauseMs = 30});
    m_Port.SetTimeouts({10, 0, 1000, 0, 0});
    m_Port.WriteEx("Service\r", 8);
    const qint64 start = VirtualMs();
    EXPECT_EQ(Read(), "Service\r");
    // The command's 8 bytes, the delay, the echo's 8 bytes, then the interval
    // ran out.
    EXPECT_NEAR(double(VirtualMs() - start), 40 + ByteMs(115200) * 16 + 10, 1.0);
    // The next read gets the following 8-byte piece.
    EXPECT_EQ(Read(), "\r\nServic");
}

// Each byte crosses the line in 10 bits' time at the port's bit rate: a read
// with a short time-out gets what has crossed by then.
TEST_F(MemoryLineTest, BytesTakeTheirTimeAtTheBitRate) {
    // The bytes received equal the wait divided by the byte time, less the 8 command bytes: 2 /
    // 0.087 ≈ 23 − 8 = 15, 20 / 1.04 ≈ 19 − 8 = 11, and 120 / 8.33 ≈ 14 − 8 = 6.
    struct {
        uint32_t baud;
        int waitMs;      // the read's whole time-out
        qsizetype bytes; // what has crossed by then
    } cases[] = {{115200, 2, 15}, {9600, 20, 11}, {1200, 120, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        // The bit rate is set on opening, so each case reopens the port.
        m_Port.Close();
        m_Port.Open(kPort, c.baud);
        m_Port.SetTimeouts({0, 0, uint32_t(c.waitMs), 0, 0});
        m_Port.WriteEx("Service\r", 8);
        const qint64 start = VirtualMs();
        // 8 bytes out, then the answer "Service\r\r\nService mode started\r\n".
        const QByteArray first = Read();
        EXPECT_EQ(first.size(), c.bytes) << first.constData();
        EXPECT_EQ(VirtualMs() - start, c.waitMs);
        m_Port.SetTimeouts({0, 0, 2000, 0, 0});
        // Asking for exactly the rest of the 32-byte answer lets the read return when the last
        // byte arrives rather than at 2000 ms. The total is then the 40 bytes' transfer time,
        // about 41.7 ms at 9600.
        EXPECT_EQ(first + Read(32 - uint32_t(first.size())),
                  "Service\r\r\nService mode started\r\n");
        EXPECT_NEAR(double(VirtualMs() - start), ByteMs(c.baud) * (8 + 32), 1.0);
    }
}

// While the fixture's port holds the line, a second opening fails as access denied. After Stop, a
// read fails with EIO and the port cannot reopen. Restarting the simulator makes the port openable
// again.
TEST_F(MemoryLineTest, TheLineIsExclusiveAndFailsOnceUnplugged) {
    CSerialPort second;
    try {
        second.Open(kPort, 115200);
        ADD_FAILURE() << "a second opening succeeded";
    } catch (const CSerialException& e) {
        EXPECT_TRUE(e.IsAccessDenied()) << e.m_dwError;
    }

    m_Sim.Stop();
    m_Port.SetTimeouts({0, 0, 100, 0, 0});
    try {
        Read();
        ADD_FAILURE() << "a read of the unplugged line succeeded";
    } catch (const CSerialException& e) {
        EXPECT_EQ(e.m_dwError, uint32_t(EIO));
    }
    m_Port.Close();
    EXPECT_THROW(m_Port.Open(kPort, 115200), CSerialException);

    QString error;
    ASSERT_TRUE(m_Sim.Start(kPort, &error)) << error.toStdString();
    m_Port.Open(kPort, 115200);
    EXPECT_TRUE(m_Port.IsOpen());
}

// The cable goes in the write that completes the chosen command: that write
// went out, its answer never comes, and the line fails from then on.
TEST_F(MemoryLineTest, ACablePulledAfterACommandTakesItsAnswerAlong) {
    // The pull is tied to the second command. The first write leaves the line up and its answer
    // arrives. The second write still reports all 8 bytes sent and the simulator counts both
    // commands, yet the callback has run once and the next read fails with EIO.
    int pulled = 0;
    ASSERT_TRUE(m_Sim.PullCableAfter(2, [&] { ++pulled; }));
    m_Port.SetTimeouts({0, 0, 100, 0, 0});
    m_Port.WriteEx("Service\r", 8);
    EXPECT_EQ(pulled, 0);
    EXPECT_TRUE(Read(256).contains("Service mode started"));
    EXPECT_EQ(m_Port.WriteEx("Service\r", 8), 8u);
    EXPECT_EQ(pulled, 1);
    EXPECT_EQ(m_Sim.ReceivedCommands().size(), 2);
    try {
        Read();
        ADD_FAILURE() << "a read after the cable was pulled succeeded";
    } catch (const CSerialException& e) {
        EXPECT_EQ(e.m_dwError, uint32_t(EIO));
    }
    m_Port.Close();

    // On a pseudo-terminal the cable is pulled with Stop().
    LoggerSim onTheLine;
    // A default-constructed simulator returns false from PullCableAfter.
    EXPECT_FALSE(onTheLine.PullCableAfter(1));
}

// The port refuses 12345 as a rate, so Open throws.
TEST_F(MemoryLineTest, ASettingATerminalRefusesIsRefused) {
    EXPECT_THROW(m_Port.Open(kPort, 12345), CSerialException);
}

} // namespace
