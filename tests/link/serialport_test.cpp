/*
 * Tests CSerialPort against a pseudo-terminal. The fixture links COM7 in a private ports directory
 * to the pty slave. The PtyPeer on the master side plays timed answers and collects what the port
 * writes. The tests cover read time-outs, bulk reads, raw writes, the write time-out, purge,
 * hang-up, and reopen and close. They also cover exclusive access within one process and across
 * processes, open failures with their codes, the mapping of line settings to termios, and
 * CSerialException's message and zero-code rule.
 */
#include "linktestsupport.h"
#include "serialport.h"
#include "serialport_platform.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace corvina;
using namespace corvina::test;
using Clock = std::chrono::steady_clock;

namespace {

// COM7 would be /dev/ttyS6 by range; the link made in SetUp overrides that.
constexpr int kPort = 7;

// A port on a pseudo-terminal, linked as COM7 in a ports directory of its own.
class SerialPortTest : public ::testing::Test {
protected:
    // Stops the test when the pty could not be opened, because every later step needs the slave
    // path.
    void SetUp() override {
        ASSERT_TRUE(m_Peer.IsValid());
        ASSERT_TRUE(m_Ports.Link(kPort, m_Peer.SlavePath()));
    }

    void OpenWithTaskTimeouts() {
        m_Port.Open(kPort, 9600, NoParity, 8, OneStopBit, NoFlowControl);
        // The first three fields shape reads: the gap between bytes, a per-byte multiplier and a
        // constant in ms. Here a read ends 10 ms after the last byte or 100 ms in total. The fifth
        // field bounds writes, as the write time-out test shows.
        m_Port.SetTimeouts({10, 0, 100, 0, 0});
    }

    // Members are destroyed in reverse order: the port closes first, then the ports variable is
    // restored, then the pty goes.
    PtyPeer m_Peer;
    PortsDirectoryFixture m_Ports;
    CSerialPort m_Port;
};

// ---- read time-outs -------------------------------------------------------

struct ReadCase {
    const char* Name;
    SerialTimeouts Timeouts;
    std::vector<PtyPeer::Step> Peer;
    uint32_t Requested;
    uint32_t ExpectedBytes;
    int MinMs; // generous bounds: the tests must not depend on machine speed
    int MaxMs;
};

void PrintTo(const ReadCase& row, std::ostream* os) {
    *os << row.Name;
}

class ReadTimeoutTest : public SerialPortTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTimeoutTest, ReturnsOnCountPauseOrTotal) {
    const ReadCase& row = GetParam();
    m_Port.Open(kPort, 9600, NoParity, 8, OneStopBit, NoFlowControl);
    m_Port.SetTimeouts(row.Timeouts);

    // The 16 spare zero bytes past Requested reveal any write beyond the reported count. The loop
    // below checks from got to the end.
    std::vector<char> buffer(row.Requested + 16, '\0');
    // The clock starts before Play, so the peer's delays count toward elapsed time.
    const auto start = Clock::now();
    m_Peer.Play(row.Peer);
    uint32_t got = 0;
    ASSERT_NO_THROW(got = m_Port.ReadEx(buffer.data(), row.Requested));
    const int elapsed = ElapsedMs(start);

    EXPECT_EQ(got, row.ExpectedBytes);
    EXPECT_GE(elapsed, row.MinMs);
    EXPECT_LE(elapsed, row.MaxMs);
    for (uint32_t i = got; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], '\0') << "wrote past the bytes it reported, at " << i;
    }
}

const QByteArray k20Bytes(20, 'a');

// Worked timings. SilentLogger gets no bytes and ends on the 100 ms constant. PauseBetweenBytes
// gets 20 bytes, then the 600 ms gap exceeds the 10 ms interval, so it returns 20 well before 450
// ms. TotalMultiplier gives 20 bytes × 10 ms = 200 ms, hence at least 180 ms. AllZeroWaitsForCount
// needs 4 + 6 bytes, and the last 6 arrive at 200 ms.
INSTANTIATE_TEST_SUITE_P(
    Timeouts, ReadTimeoutTest,
    ::testing::Values(
        // The tasks' time-outs with a silent logger: nothing after ~100 ms.
        ReadCase{"SilentLogger", {10, 0, 100, 0, 0}, {}, 128, 0, 80, 1000},
        // A long answer fills the buffer and returns without waiting.
        ReadCase{"FullBuffer", {0, 0, 5000, 0, 0}, {{0, QByteArray(200, 'x')}}, 128, 128, 0, 1000},
        // A pause after the first part ends the read long before the total.
        ReadCase{"PauseBetweenBytes",
                 {10, 0, 5000, 0, 0},
                 {{0, k20Bytes}, {600, k20Bytes}},
                 128,
                 20,
                 0,
                 450},
        // The pause only counts once a byte came: a late answer is still read.
        ReadCase{"LateFirstByte", {10, 0, 3000, 0, 0}, {{200, k20Bytes}}, 128, 20, 180, 2500},
        // The multiplier counts per requested byte: 20 x 10 ms.
        ReadCase{"TotalMultiplier", {0, 10, 0, 0, 0}, {}, 20, 0, 180, 1500},
        // All zero: wait for every requested byte, however long it takes.
        ReadCase{"AllZeroWaitsForCount",
                 {0, 0, 0, 0, 0},
                 {{0, QByteArray(4, 'y')}, {200, QByteArray(6, 'z')}},
                 10,
                 10,
                 180,
                 2500}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.Name); });

// The 300 bytes cycle through 90 printable characters, so a lost or reordered chunk shows up as a
// mismatch. With 128-byte reads the answer needs at least three calls, and the first fills the
// buffer.
TEST_F(SerialPortTest, LongAnswerComesInBufferSizedReadsWithoutLoss) {
    OpenWithTaskTimeouts();
    QByteArray answer;
    for (int i = 0; i < 300; ++i) {
        answer.append(static_cast<char>('!' + i % 90));
    }
    m_Peer.Play({{0, answer}});

    QByteArray received;
    std::vector<uint32_t> counts;
    char chunk[128];
    // The loop ends only on a read that gets nothing within the 100 ms total, after the peer has
    // finished.
    for (uint32_t got; (got = m_Port.ReadEx(chunk, sizeof chunk)) != 0;) {
        counts.push_back(got);
        received.append(chunk, got);
    }
    EXPECT_EQ(received, answer);
    ASSERT_GE(counts.size(), 3u);
    EXPECT_EQ(counts[0], 128u);
}

// ---- writes, purge, flush ----------------------------------------------------

TEST_F(SerialPortTest, WrittenBytesReachThePeerUnchanged) {
    OpenWithTaskTimeouts();
    // Raw mode: no CR to LF translation, no added bytes.
    const QByteArray command("Service\r\n\x00\xff", 11);
    EXPECT_EQ(m_Port.WriteEx(command.constData(), command.size()), 11u);
    // Flush pushes the bytes out before the peer starts waiting for them.
    m_Port.Flush();
    EXPECT_EQ(m_Peer.Receive(command.size(), 1000), command);
}

TEST_F(SerialPortTest, WriteTimeoutEndsAWriteThePeerDoesNotTake) {
    m_Port.Open(kPort, 9600, NoParity, 8, OneStopBit, NoFlowControl);
    m_Port.SetTimeouts({0, 0, 0, 0, 200});
    // The peer never reads, so the pty fills up and the 4 MiB write blocks. The 200 ms write
    // time-out must then end it with fewer bytes written.
    const QByteArray lots(4 * 1024 * 1024, 'w');
    const auto start = Clock::now();
    const uint32_t put = m_Port.WriteEx(lots.constData(), lots.size());
    const int elapsed = ElapsedMs(start);
    EXPECT_LT(put, static_cast<uint32_t>(lots.size()));
    EXPECT_GE(elapsed, 150);
    EXPECT_LE(elapsed, 2000);
}

TEST_F(SerialPortTest, PurgeDiscardsWhatArrivedBefore) {
    OpenWithTaskTimeouts();
    m_Peer.Play({{0, "stale answer"}});
    // Waiting for the player and then 50 ms more lets the stale bytes reach the port's input queue
    // before the purge.
    m_Peer.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_Port.PurgeReceiveBuffer();
    m_Peer.Play({{0, "OK"}});
    char buffer[128] = {};
    const uint32_t got = m_Port.ReadEx(buffer, sizeof buffer);
    EXPECT_EQ(QByteArray(buffer, got), QByteArray("OK"));
}

TEST_F(SerialPortTest, HangUpRaisesInsteadOfSpinning) {
    m_Port.Open(kPort, 9600, NoParity, 8, OneStopBit, NoFlowControl);
    m_Port.SetTimeouts({10, 0, 3000, 0, 0});
    // Closing the master hangs up the slave. A read must then throw quickly instead of returning
    // nothing until the 3000 ms total.
    m_Peer.HangUp();
    char buffer[128];
    const auto start = Clock::now();
    EXPECT_THROW(m_Port.ReadEx(buffer, sizeof buffer), CSerialException);
    EXPECT_LT(ElapsedMs(start), 1000);
}

// ---- opening and closing ----------------------------------------------------

TEST_F(SerialPortTest, OpenOnAnOpenPortReopensIt) {
    OpenWithTaskTimeouts();
    // Without closing first, its own lock would make the second open fail.
    ASSERT_NO_THROW(m_Port.Open(kPort, 19200, NoParity, 8, OneStopBit, NoFlowControl));
    EXPECT_TRUE(m_Port.IsOpen());
    m_Port.SetTimeouts({10, 0, 100, 0, 0});
    m_Peer.Play({{0, "after reopen"}});
    char buffer[128] = {};
    EXPECT_EQ(QByteArray(buffer, m_Port.ReadEx(buffer, sizeof buffer)), "after reopen");

    // The first descriptor is gone: after Close another port object gets in.
    m_Port.Close();
    // A second object can open the port only after the first descriptor is closed, which shows the
    // lock went with it.
    CSerialPort other;
    EXPECT_NO_THROW(other.Open(kPort));
}

TEST_F(SerialPortTest, CloseOnAClosedPortDoesNothing) {
    // The catcher sees every Qt message. Close on a never-opened port, and a double Close, must
    // log nothing.
    TraceCatcher traces;
    m_Port.Close();
    OpenWithTaskTimeouts();
    m_Port.Close();
    m_Port.Close();
    EXPECT_FALSE(m_Port.IsOpen());
    EXPECT_TRUE(TraceCatcher::Lines().isEmpty()) << TraceCatcher::Lines().join('|').toStdString();
}

// A second object in the same process is refused as access denied and stays closed.
TEST_F(SerialPortTest, PortHeldInThisProcessIsAccessDenied) {
    CSerialPort holder;
    holder.Open(kPort);
    try {
        m_Port.Open(kPort);
        FAIL() << "opened a port another object holds";
    } catch (const CSerialException& e) {
        EXPECT_TRUE(e.IsAccessDenied()) << e.m_dwError;
    }
    EXPECT_FALSE(m_Port.IsOpen());
}

TEST_F(SerialPortTest, PortHeldByAnotherProcessIsAccessDenied) {
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    // The child opens the port, reports 'y' on the ready pipe, and holds the port until the
    // release pipe delivers a byte. If the open throws, it reports 'n'. _exit skips atexit
    // handlers and static destructors in the child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char status = 'n';
        try {
            CSerialPort holder;
            holder.Open(kPort);
            status = 'y';
            (void)!write(ready[1], &status, 1);
            (void)!read(release[0], &status, 1);
        } catch (...) {
            (void)!write(ready[1], &status, 1);
        }
        _exit(0);
    }
    // The parent closes the pipe ends it does not use. If the child dies, the read on ready then
    // sees end-of-file instead of blocking forever.
    close(ready[1]);
    close(release[0]);
    char status = 0;
    ASSERT_EQ(read(ready[0], &status, 1), 1);
    ASSERT_EQ(status, 'y') << "the child could not open the port";

    uint32_t error = 0;
    try {
        m_Port.Open(kPort);
    } catch (const CSerialException& e) {
        error = e.m_dwError;
    }
    // Another process holding the port gives the same code as a holder inside this process.
    EXPECT_EQ(error, kSerialAccessDenied);

    (void)!write(release[1], &status, 1);
    close(release[1]);
    close(ready[0]);
    int childStatus = 0;
    // Reaping the child makes sure its descriptor and lock are gone before the port is reopened.
    waitpid(child, &childStatus, 0);
    // Once the other program has let go, the port is ours.
    EXPECT_NO_THROW(m_Port.Open(kPort));
}

// Each row opens either by number or by path, and gives the expected code and whether the port is
// left open.
struct OpenFailureCase {
    const char* Name;
    int Port;           // opened by number when Device is null
    const char* Device; // relative names live in the ports directory
    uint32_t Baud;
    uint8_t DataBits;
    SerialFlowControl Flow;
    uint32_t ExpectedError;
    bool StaysOpen; // the device opened, its line settings failed
};

void PrintTo(const OpenFailureCase& row, std::ostream* os) {
    *os << row.Name;
}

class OpenFailureTest : public SerialPortTest,
                        public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailureTest, RaisesWithTheSystemCode) {
    const OpenFailureCase& row = GetParam();
    // Port 8 is a link to a missing file. plain-file is a regular file, which is not a terminal.
    ASSERT_TRUE(m_Ports.Link(8, m_Ports.Path() + "/gone"));
    QFile plain(m_Ports.Path() + "/plain-file");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    uint32_t error = 0;
    try {
        if (row.Device == nullptr) {
            m_Port.Open(row.Port, row.Baud, NoParity, row.DataBits, OneStopBit, row.Flow);
        } else {
            const QString device = QString::fromLatin1(row.Device);
            // Absolute paths are used as they are. Relative names are placed in the ports
            // directory.
            m_Port.Open(device.startsWith('/') ? device : m_Ports.Path() + '/' + device, row.Baud,
                        NoParity, row.DataBits, OneStopBit, row.Flow);
        }
    } catch (const CSerialException& e) {
        error = e.m_dwError;
        // IsNotFound is true exactly for kSerialNotFound, and none of these failures counts as
        // access denied.
        EXPECT_EQ(e.IsNotFound(), row.ExpectedError == kSerialNotFound);
        EXPECT_FALSE(e.IsAccessDenied());
    }
    EXPECT_EQ(error, row.ExpectedError);
    // The last three rows fail in the line settings after the device has opened, and the port
    // stays open. A missing path or ENOTTY leaves it closed.
    EXPECT_EQ(m_Port.IsOpen(), row.StaysOpen);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, OpenFailureTest,
    ::testing::Values(
        OpenFailureCase{"PortZero", 0, nullptr, 9600, 8, NoFlowControl, kSerialNotFound, false},
        OpenFailureCase{"NumberWithoutDevice", 200, nullptr, 9600, 8, NoFlowControl,
                        kSerialNotFound, false},
        OpenFailureCase{"LinkToMissingDevice", 8, nullptr, 9600, 8, NoFlowControl, kSerialNotFound,
                        false},
        OpenFailureCase{"MissingPath", 0, "/dev/does-not-exist", 9600, 8, NoFlowControl,
                        kSerialNotFound, false},
        OpenFailureCase{"NotATerminal", 0, "plain-file", 9600, 8, NoFlowControl, ENOTTY, false},
        OpenFailureCase{"UnsupportedBaud", kPort, nullptr, 12345, 8, NoFlowControl, EINVAL, true},
        OpenFailureCase{"NineDataBits", kPort, nullptr, 9600, 9, NoFlowControl, EINVAL, true},
        OpenFailureCase{"DsrFlow", kPort, nullptr, 9600, 8, DsrDtrFlowControl, EINVAL, true}),
    [](const ::testing::TestParamInfo<OpenFailureCase>& info) {
        return std::string(info.param.Name);
    });

// ---- line settings ------------------------------------------------------------

struct LineCase {
    const char* Name;
    detail::LineSettings Settings;
    uint32_t ExpectedError;
    tcflag_t CflagSet;   // bits that must be set
    tcflag_t CflagClear; // bits that must be clear
    tcflag_t IflagSet;
    tcflag_t IflagClear;
    speed_t Speed;
};

void PrintTo(const LineCase& row, std::ostream* os) {
    *os << row.Name;
}

// Works on a termios value in memory, so no device or fixture is needed.
class LineSettingsTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineSettingsTest, MapsToTermios) {
    const LineCase& row = GetParam();
    termios tio{};
    // Start from a cooked terminal with every optional feature switched on.
    tio.c_iflag = ICRNL | IXON | IXOFF | IXANY | ISTRIP | INPCK;
    tio.c_oflag = OPOST | ONLCR;
    tio.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    tio.c_cflag = CS7 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 5;

    // Returns 0 or an errno-style code. On failure the contents of tio are not checked.
    ASSERT_EQ(detail::PlatformMakeLineSettings(tio, row.Settings), row.ExpectedError);
    if (row.ExpectedError != 0) {
        return;
    }
    EXPECT_EQ(tio.c_cflag & row.CflagSet, row.CflagSet);
    EXPECT_EQ(tio.c_cflag & row.CflagClear, 0u);
    EXPECT_EQ(tio.c_iflag & row.IflagSet, row.IflagSet);
    EXPECT_EQ(tio.c_iflag & row.IflagClear, 0u);
    EXPECT_EQ(cfgetospeed(&tio), row.Speed);
    EXPECT_EQ(cfgetispeed(&tio), row.Speed);
    // Raw in both directions, reads never wait on their own timer.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | ISTRIP), 0u);
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    // VMIN and VTIME of zero make each read return at once, so all waiting is left to the port's
    // own time-outs.
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
    // HUPCL is not part of any LineSettings field, so it must survive unchanged.
    EXPECT_TRUE(tio.c_cflag & HUPCL) << "settings not named must keep their value";
}

const tcflag_t kXonXoff = IXON | IXOFF;

// Fields are baud, parity, data bits, stop bits and flow. Parity codes: 0 none, 1 odd, 2 even, 3
// mark, 4 space, where mark and space use CMSPAR. Stop bits: 0 one, 2 two, and 1 one-and-a-half,
// which is allowed only with 5 data bits and maps to CSTOPB. Flow: 1 CTS/RTS, 5 XON/XOFF, and 2
// and 3 are rejected. A baud such as 14400, or 4 data bits, gives EINVAL.
INSTANTIATE_TEST_SUITE_P(
    Settings, LineSettingsTest,
    ::testing::Values(
        LineCase{"Task8N1",
                 {9600, 0, 8, 0, 0},
                 0,
                 CS8,
                 PARENB | CSTOPB | CRTSCTS,
                 0,
                 kXonXoff | IXANY,
                 B9600},
        LineCase{"Odd7", {115200, 1, 7, 0, 0}, 0, CS7 | PARENB | PARODD, CMSPAR, 0, 0, B115200},
        LineCase{"Even", {19200, 2, 8, 0, 0}, 0, CS8 | PARENB, PARODD | CMSPAR, 0, 0, B19200},
        LineCase{"Mark", {9600, 3, 8, 0, 0}, 0, PARENB | PARODD | CMSPAR, 0, 0, 0, B9600},
        LineCase{"Space", {9600, 4, 8, 0, 0}, 0, PARENB | CMSPAR, PARODD, 0, 0, B9600},
        LineCase{"TwoStopBits", {9600, 0, 8, 2, 0}, 0, CSTOPB, 0, 0, 0, B9600},
        LineCase{"OneAndHalfWithFiveBits", {9600, 0, 5, 1, 0}, 0, CS5 | CSTOPB, 0, 0, 0, B9600},
        LineCase{"OneAndHalfWithEightBits", {9600, 0, 8, 1, 0}, EINVAL, 0, 0, 0, 0, B0},
        LineCase{"CtsRts", {38400, 0, 8, 0, 1}, 0, CRTSCTS, 0, 0, kXonXoff, B38400},
        LineCase{"CtsDtr", {9600, 0, 8, 0, 2}, EINVAL, 0, 0, 0, 0, B0},
        LineCase{"DsrRts", {9600, 0, 8, 0, 3}, EINVAL, 0, 0, 0, 0, B0},
        LineCase{"XonXoff", {57600, 0, 8, 0, 5}, 0, 0, CRTSCTS, kXonXoff, IXANY, B57600},
        LineCase{"FourDataBits", {9600, 0, 4, 0, 0}, EINVAL, 0, 0, 0, 0, B0},
        LineCase{"OddBaud", {14400, 0, 8, 0, 0}, EINVAL, 0, 0, 0, 0, B0}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.Name); });

// ---- the exception ----------------------------------------------------------------

TEST(SerialExceptionTest, MessageIsTheSystemTextOrEmpty) {
    // Known codes, including kSerialAccessDenied, have text. Unknown codes such as 9999 and
    // 0xFFFFFFFF give an empty message.
    EXPECT_FALSE(CSerialException(ENOENT).GetErrorMessage().isEmpty());
    EXPECT_FALSE(CSerialException(kSerialAccessDenied).GetErrorMessage().isEmpty());
    EXPECT_TRUE(CSerialException(9999).GetErrorMessage().isEmpty());
    EXPECT_TRUE(CSerialException(0xFFFFFFFFu).GetErrorMessage().isEmpty());
}

// A zero code is replaced by errno, here ENODEV. Exactly one warning line naming that code is
// logged.
TEST(SerialExceptionTest, ZeroCodeStandsForTheLastError) {
    TraceCatcher traces;
    errno = ENODEV;
    try {
        ThrowSerialException(0);
        FAIL();
    } catch (const CSerialException& e) {
        EXPECT_EQ(e.m_dwError, static_cast<uint32_t>(ENODEV));
    }
    EXPECT_EQ(
        TraceCatcher::Lines(),
        QStringList{QStringLiteral("Warning: throwing CSerialException for error %1").arg(ENODEV)});
}

} // namespace
