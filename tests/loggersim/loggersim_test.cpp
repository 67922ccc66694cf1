// The simulated logger, driven from outside through its COM port link with
// plain POSIX I/O, as the program's serial port would drive it.

#include "configparser.h"
#include "loggersim.h"
#include "portmap.h"
#include "simanswers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <ostream>

// Readable failure messages for Qt texts.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// Percent-encodes every byte except letters, digits, "-._~" and the listed punctuation, so CR, LF
// and stray control bytes show as %0D, %0A and the like in a failure message instead of breaking
// it.
void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toPercentEncoding(" ,.:;=?+-_@()").toStdString() << '"';
}

using namespace corvina;

namespace {

// Every test offers the simulator on this port number; the refusal test expects "COM7" in the
// error text, so the two must change together.
constexpr int kPort = 7;

// The ports folder of this process: test processes run in parallel.
class PortsFolder : public ::testing::Environment {
public:
    // Runs once before any test and points CORVINASETUP_PORTS at this process's own temporary
    // folder; an invalid folder fails the whole setup.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        qputenv("CORVINASETUP_PORTS", dir_.path().toLocal8Bit());
    }

private:
    // Lives as long as the environment, which gtest owns and deletes after all tests, removing the
    // folder and anything left in it.
    QTemporaryDir dir_;
};
// Registering during static initialisation makes gtest own and run the environment; the pointer is
// kept only so that the call happens.
const auto* const kPortsFolder = ::testing::AddGlobalTestEnvironment(new PortsFolder);

// The PC side of the line: raw, exact bytes.
class Line {
public:
    explicit Line(const QString& path) {
        // O_NOCTTY keeps the terminal from becoming the process's controlling terminal; O_NONBLOCK
        // means a read never blocks, so all waiting is done by poll in ReadSome.
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ >= 0) {
            // Raw mode switches off echo, line buffering and CR/LF translation, so what is read is
            // exactly what the simulator sent; without it a "\r" could arrive as "\n" and the echo
            // checks would fail.
            termios tio{};
            ::tcgetattr(fd_, &tio);
            ::cfmakeraw(&tio);
            ::tcsetattr(fd_, TCSANOW, &tio);
        }
    }
    ~Line() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    void Write(const QByteArray& bytes) {
        // A short or failed write fails the current test, but ASSERT only returns from Write, so
        // the calling test goes on.
        ASSERT_EQ(::write(fd_, bytes.constData(), size_t(bytes.size())), bytes.size());
    }

    // Sets input and output speed of the PC end together; the checked-speed test uses it to put
    // the two ends out of step and then back in step.
    void SetSpeed(speed_t speed) {
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfsetspeed(&tio, speed);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }

    // Reads until expected has arrived or timeoutMs passed.
    QByteArray ReadUntil(const QByteArray& expected, int timeoutMs = 2000) {
        // Each pass polls with what is left of the budget, so the loop returns as soon as expected
        // appears anywhere in the collected bytes, or after timeoutMs with whatever came; bytes
        // after expected from the same read stay in the result, and a timeout is only seen by
        // checking the result.
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (!got.contains(expected) && timer.elapsed() < timeoutMs)
            got += ReadSome(int(timeoutMs - timer.elapsed()));
        return got;
    }

    // Everything that arrives within ms.
    QByteArray ReadFor(int ms) {
        // Unlike ReadUntil this always waits the full time, so an empty result proves the
        // simulator stayed silent for ms.
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            got += ReadSome(int(ms - timer.elapsed()));
        return got;
    }

    // The answer to a command, read up to the text that ends it.
    QByteArray Exchange(const QByteArray& command, const QByteArray& expected = "\r\nOK\r\n") {
        // The result starts with the simulator's echo of the command; the default end text waits
        // for the OK on its own line.
        Write(command);
        return ReadUntil(expected);
    }

    // Waits up to waitMs (a negative rest is clamped to zero, a bare check) and then reads once,
    // at most 4096 bytes; a poll timeout, a poll error and a failed read all give an empty array.
    QByteArray ReadSome(int waitMs) {
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, qMax(waitMs, 0)) <= 0)
            return {};
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }

private:
    // Stays -1 when open fails; ok() reports this and the other methods do not check it.
    int fd_ = -1;
};

class LoggerSimTest : public ::testing::Test {
protected:
    // Each test gets a freshly started simulator and the PC end opened through the port link;
    // Start must run first because the link only exists once it succeeds.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(sim_.Start(kPort, &error)) << error.toStdString();
        line_ = std::make_unique<Line>(PortLinkPath(kPort));
        ASSERT_TRUE(line_->ok());
    }

    // The handshake the tests repeat: a lone CR, Exit to leave any mode, then Service, whose
    // answer must confirm service mode.
    void EnterService() {
        line_->Exchange("\r", "\r\n");
        line_->Exchange("Exit\r", "\r\n");
        ASSERT_TRUE(line_->Exchange("Service\r", "Service mode started\r\n")
                        .contains("Service mode started"));
    }

    // Declared before line_, so line_ is destroyed first and the PC end is closed before the
    // simulator goes down.
    LoggerSim sim_;
    std::unique_ptr<Line> line_;
};

TEST_F(LoggerSimTest, HandshakeEntersAndExitLeavesServiceMode) {
    // Outside service mode each answer is only the echo and a line end, with no OK.
    EXPECT_EQ(line_->Exchange("\r", "\r\n"), QByteArray("\r\n"));
    EXPECT_EQ(line_->Exchange("Exit\r", "\r\n"), QByteArray("Exit\r\r\n"));
    EXPECT_FALSE(sim_.InServiceMode());
    EXPECT_EQ(line_->Exchange("Service\r", "started\r\n"),
              QByteArray("Service\r\r\nService mode started\r\n"));
    EXPECT_TRUE(sim_.InServiceMode());
    // A lone CR, as the send task writes before storing, keeps service mode.
    line_->Exchange("\r", "\r\n");
    EXPECT_TRUE(sim_.InServiceMode());
    line_->Exchange("Exit\r", "\r\n");
    EXPECT_FALSE(sim_.InServiceMode());
}

// Outside service mode a setting line is echoed but neither acknowledged nor stored; the extra 100
// ms catch a late OK, and the interval keeps its value of 0.
TEST_F(LoggerSimTest, OutsideServiceModeNothingIsTaken) {
    const QByteArray answer = line_->Exchange("MeasInterval 60\r", "\r\n");
    EXPECT_EQ(answer, QByteArray("MeasInterval 60\r\r\n"));
    EXPECT_FALSE(line_->ReadFor(100).contains("OK"));
    EXPECT_EQ(sim_.Config().System.MeasInterval, 0);
}

// One setting line exactly as sent on the wire, plus a check run on the simulator afterwards; name
// becomes the test's suffix.
struct LineCase {
    const char* name;
    QByteArray wire;
    std::function<void(const LoggerSim&)> check;
};

class ConfigLineTest : public LoggerSimTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ConfigLineTest, IsStoredAndAnsweredOk) {
    EnterService();
    const LineCase& c = GetParam();
    // The echo is the wire up to and including its first CR: for "EWS 1\r\n" it is "EWS 1\r", so
    // the LF of a CRLF ending is not echoed.
    const QByteArray echo = c.wire.left(c.wire.indexOf('\r') + 1);
    EXPECT_EQ(line_->Exchange(c.wire), echo + "\r\nOK\r\n");
    c.check(sim_);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigLineTest,
    ::testing::Values(
        LineCase{"MeasInterval", "MeasInterval 60\r",
                 [](const LoggerSim& s) { EXPECT_EQ(s.Config().System.MeasInterval, 60); }},
        LineCase{"AnalogLong", "a 12, M=1, U=1, G=3, R=1, P=4, O=7\r",
                 [](const LoggerSim& s) {
                     // Channel 12 on the wire is index 11, as channels are counted from 1; the
                     // letters U=1, G=3, P=4 and O=7 are stored as the texts "UNIP", "625", "P4"
                     // and "O7".
                     const AnalogInput a = s.Config().Analog[11];
                     EXPECT_EQ(a.Measure, 1);
                     EXPECT_EQ(a.Polarity, "UNIP");
                     EXPECT_EQ(a.Range, "625");
                     EXPECT_EQ(a.Ratio, 1);
                     EXPECT_EQ(a.Poly, "P4");
                     EXPECT_EQ(a.Output, "O7");
                 }},
        LineCase{"EwsWithCrLf", "EWS 1\r\n",
                 [](const LoggerSim& s) { EXPECT_EQ(s.Config().System.EWS, 1); }},
        LineCase{"SmsNumber", "SmsNumber 12 +123456\r",
                 [](const LoggerSim& s) { EXPECT_EQ(s.Config().SmsNumber[11], "+123456"); }},
        LineCase{"Ftp", "Ftp 1\r",
                 [](const LoggerSim& s) { EXPECT_EQ(s.Config().Modem.ModemMode, "FTP"); }},
        LineCase{"DateFromPcClock", "Date 5.3.2024\r",
                 [](const LoggerSim& s) { EXPECT_EQ(s.Clock().date(), QDate(2024, 3, 5)); }},
        LineCase{"TimeFromForm", "Time 9:5:7\r\n",
                 [](const LoggerSim& s) {
                     // The time line sets a clock that keeps running, so up to two seconds may
                     // pass between the line and this check.
                     const QTime t = s.Clock().time();
                     EXPECT_LE(QTime(9, 5, 7).secsTo(t), 2);
                     EXPECT_GE(QTime(9, 5, 7).secsTo(t), 0);
                 }}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// SN and Version are keys only the logger reports; sending them is refused like a made-up key, and
// the serial number keeps its factory value.
TEST_F(LoggerSimTest, UnknownCommandsAndLoggerOnlyKeysAreRefused) {
    EnterService();
    for (const QByteArray& command :
         {QByteArray("Bogus 1\r"), QByteArray("SN 99990999\r"), QByteArray("Version 9\r")}) {
        // The refusal has no OK, so the wait is for "Unknown command"; waiting for OK would only
        // end at the 2 s timeout.
        const QByteArray answer = line_->Exchange(command, "Unknown command\r\n");
        EXPECT_TRUE(answer.endsWith("\r\nUnknown command\r\n")) << answer.toStdString();
        EXPECT_FALSE(answer.contains("OK"));
    }
    EXPECT_EQ(sim_.Config().System.SN, "12340612");
}

// SaveCount counts acknowledged SaveConfig commands, one here.
TEST_F(LoggerSimTest, SaveConfigIsAcknowledgedAndCounted) {
    EnterService();
    EXPECT_TRUE(line_->Exchange("SaveConfig\r").endsWith("\r\nOK\r\n"));
    EXPECT_EQ(sim_.SaveCount(), 1);
}

// Starts from the factory configuration and sets values in every section the queries carry
// (system, modem, each input kind, outputs, polynomials, EWS rules, SMS numbers, drivers), so a
// field dropped or swapped on the way back shows up in the comparison.
LoggerConfig NonDefaultConfig() {
    LoggerConfig cfg = SimFactoryConfig();
    SystemSettings& s = cfg.System;
    s.SN = "55550399";
    s.Version = "Version 3.07";
    s.Name = "Station 7";
    s.MeasInterval = 60;
    s.MeasDelay = 5;
    s.LogInterval = 600;
    s.RepInterval = 3600;
    s.Vref = 1234.5f;
    s.Serial1 = "9600";
    s.Serial2 = "57600";
    s.DataFormat = "CSV";
    s.RS485 = 1;
    s.RS485Address = "12";
    s.EWS = 1;
    s.DisplaySize = "Medium (3 lines)";
    ModemSettings& m = cfg.Modem;
    m.ModemInterval = 0.5f;
    m.ModemOnTimeHour = 7;
    m.ModemOnTimeMinute = 30;
    m.ModemOnDuration = 15;
    m.ModemPIN = "1234";
    m.ModemNumber = "+4917000";
    m.APN = "internet.example";
    m.IP = "10.0.0.1";
    m.UserName = "user";
    m.Password = "secret";
    m.EmailFrom = "a@example.org";
    m.EmailTo = "b@example.org";
    m.TimeServer = "pool.example.org";
    m.TimeZone = -2;
    m.ModemMode = "FTP";
    m.SmsCenter = "+491700000";
    m.IPConnect = "ftp.example.org";
    m.IPConfig = "cfg.example.org";
    m.UserNameConfig = "cfguser";
    m.PasswordConfig = "cfgpass";
    m.UserNameApn = "apnuser";
    m.PasswordApn = "apnpass";
    // Entry 0 is a short-form analog channel and entry 11 a long-form one, the split the
    // comparison makes at index 8; entry 11 matches the AnalogLong line case.
    cfg.Analog[0] = {1, 0, 1, "2500", "BIP", "PT100", "P2", "O1"};
    cfg.Analog[11] = {1, 1, 0, "625", "UNIP", "Pyranometer", "P4", "O7"};
    cfg.Digital[1] = {1, "COUNT", "Rain", "P3", "O2"};
    cfg.Digital[2] = {1, "TIME", "", "P1", "O0"};
    cfg.Internal[4] = {"VMAIN2", "P5", "O3", "O1", "O2"};
    cfg.Serial[0] = {1, "COM2", "9600", "7", "Even", "2", "SDI12", "3"};
    cfg.Outputs[0] = {"A1", 1, 1, 0, 1, "P2", "Temp"};
    cfg.Outputs[5] = {"S1_Temperature", 0, 0, 1, 0, "P1", "Hum"};
    cfg.Polys[1] = {0.5f, 1.25f, -3.75f, 0.001f};
    cfg.Ews[2].Input = "O1";
    cfg.Ews[2].Type = "MORE";
    cfg.Ews[2].LogInt = "60";
    cfg.Ews[2].ModemInt = "1";
    cfg.Ews[2].Alarm = "25.5";
    cfg.Ews[2].Units = "C";
    cfg.Ews[2].T[0] = 1;
    cfg.Ews[2].T[15] = 1;
    cfg.SmsNumber[0] = "+4912345";
    cfg.SmsNumber[11] = "+123456";
    // Only the driver name changes; drivers are not part of the carried-field comparison and are
    // checked on their own after a reset.
    cfg.Drivers[3].Name = "Dewpoint";
    return cfg;
}

// The fields a logger's answers carry, compared one by one so that a failure
// names the field.
void ExpectCarriedFieldsEqual(const LoggerConfig& got, const LoggerConfig& want) {
// Both macros stream the field's expression text into the failure message; ENTRY uses the
// enclosing loop's i and reports it 1-based, the numbering the wire uses.
#define FIELD(f) EXPECT_EQ(got.f, want.f) << #f
#define ENTRY(f) EXPECT_EQ(got.f, want.f) << #f << " of entry " << i + 1
    FIELD(System.SN);
    FIELD(System.Version);
    FIELD(System.Name);
    FIELD(System.MeasInterval);
    FIELD(System.MeasDelay);
    FIELD(System.LogInterval);
    FIELD(System.RepInterval);
    FIELD(System.Vref);
    FIELD(System.Serial1);
    FIELD(System.Serial2);
    FIELD(System.DataFormat);
    FIELD(System.RS485);
    FIELD(System.RS485Address);
    FIELD(System.EWS);
    FIELD(System.DisplaySize);
    FIELD(Modem.ModemInterval);
    FIELD(Modem.ModemOnTimeHour);
    FIELD(Modem.ModemOnTimeMinute);
    FIELD(Modem.ModemOnDuration);
    FIELD(Modem.ModemPIN);
    FIELD(Modem.ModemNumber);
    FIELD(Modem.APN);
    FIELD(Modem.IP);
    FIELD(Modem.UserName);
    FIELD(Modem.Password);
    FIELD(Modem.EmailFrom);
    FIELD(Modem.EmailTo);
    FIELD(Modem.TimeServer);
    FIELD(Modem.TimeZone);
    FIELD(Modem.ModemMode);
    FIELD(Modem.SmsCenter);
    FIELD(Modem.IPConnect);
    FIELD(Modem.IPConfig);
    FIELD(Modem.UserNameConfig);
    FIELD(Modem.PasswordConfig);
    FIELD(Modem.UserNameApn);
    FIELD(Modem.PasswordApn);
    // Only what the answers carry is compared: channels below index 8 on Vect, the rest on Ratio,
    // Range and Polarity.
    for (int i = 0; i < kAnalogInputs; ++i) {
        ENTRY(Analog[i].Measure);
        ENTRY(Analog[i].Sensor);
        ENTRY(Analog[i].Poly);
        ENTRY(Analog[i].Output);
        if (i < 8) { // short form
            ENTRY(Analog[i].Vect);
        } else {
            ENTRY(Analog[i].Ratio);
            ENTRY(Analog[i].Range);
            ENTRY(Analog[i].Polarity);
        }
    }
    for (int i = 0; i < kDigitalInputs; ++i) {
        ENTRY(Digital[i].Measure);
        ENTRY(Digital[i].Type);
        ENTRY(Digital[i].Sensor);
        ENTRY(Digital[i].Poly);
        ENTRY(Digital[i].Output);
    }
    // The internal, serial and output loops stop at the "Used" counts, so entries beyond them are
    // never compared.
    for (int i = 0; i < kInternalInputsUsed; ++i) {
        ENTRY(Internal[i].Alias);
        ENTRY(Internal[i].Poly);
        ENTRY(Internal[i].Output);
        ENTRY(Internal[i].Input1);
        ENTRY(Internal[i].Input2);
    }
    for (int i = 0; i < kSerialInputsUsed; ++i) {
        ENTRY(Serial[i].Measure);
        ENTRY(Serial[i].Com);
        ENTRY(Serial[i].Brate);
        ENTRY(Serial[i].Bits);
        ENTRY(Serial[i].Parity);
        ENTRY(Serial[i].Stopb);
        ENTRY(Serial[i].Driver);
        ENTRY(Serial[i].Address);
    }
    for (int i = 0; i < kOutputChannelsUsed; ++i) {
        ENTRY(Outputs[i].Input);
        ENTRY(Outputs[i].Min);
        ENTRY(Outputs[i].Max);
        ENTRY(Outputs[i].Sdev);
        ENTRY(Outputs[i].Vect);
        ENTRY(Outputs[i].Poly);
        ENTRY(Outputs[i].Alias);
    }
    for (int i = 0; i < kPolynomials; ++i) {
        ENTRY(Polys[i].A0);
        ENTRY(Polys[i].A1);
        ENTRY(Polys[i].A2);
        ENTRY(Polys[i].A3);
    }
    for (int i = 0; i < kEwsRules; ++i) {
        ENTRY(Ews[i].Input);
        ENTRY(Ews[i].Type);
        ENTRY(Ews[i].LogInt);
        ENTRY(Ews[i].ModemInt);
        ENTRY(Ews[i].Alarm);
        ENTRY(Ews[i].Units);
        // T is compared as a whole, so one EXPECT covers every flag of the rule.
        ENTRY(Ews[i].T);
    }
    for (int i = 0; i < kSmsNumbers; ++i)
        ENTRY(SmsNumber[i]);
#undef FIELD
#undef ENTRY
}

// The driver list as the retrieve reads it: the first 16 characters (the echo
// of the query and its line end) go, then one entry per line of more than four
// characters: Id, Kind, Name.
QList<SerialDriver> ReadDriverAnswer(const QByteArray& answer) {
    QList<SerialDriver> drivers;
    // The 16 bytes dropped are "SerialDriver?\r" (14) plus "\r\n" (2); splitting on LF leaves a CR
    // at the end of each line, and the closing "OK\r" has only 3 characters, so the size test
    // below skips it.
    const QList<QByteArray> lines = answer.mid(16).split('\n');
    for (qsizetype n = 0; n + 1 < lines.size(); ++n) { // text after the last LF is no line
        if (lines[n].size() <= 4)
            continue;
        const QList<QByteArray> f = lines[n].split(',');
        // value() gives 0 or an empty name for fields a line lacks, instead of failing; the name
        // is cut at its CR.
        drivers.append({f.value(0).toInt(), f.value(1).toInt(),
                        QString::fromLatin1(f.value(2).left(f.value(2).indexOf('\r')))});
    }
    return drivers;
}

// Sets a configuration and clock, reads them back through every query with the program's own
// parser, and requires the same values; got is filled answer by answer, so each answer adds to
// what earlier ones set.
TEST_F(LoggerSimTest, QueriesReadBackIntoTheConfigurationTheyCameFrom) {
    const LoggerConfig want = NonDefaultConfig();
    sim_.SetConfig(want);
    sim_.SetClock(QDateTime(QDate(2019, 12, 24), QTime(12, 34, 56)));
    EnterService();

    LoggerConfig got;
    // The identity answer is read up to "OK\r\n" and must begin with the echo of "?" and a line
    // end.
    const QByteArray identity = line_->Exchange("?\r", "OK\r\n");
    EXPECT_TRUE(identity.startsWith("?\r\r\n")) << identity.toStdString();
    ParseConfigScript(got, identity);
    const QByteArray drivers = line_->Exchange("SerialDriver?\r");
    ParseConfigScript(got, drivers);
    for (const char* query : {"Config1?\r", "Config2?\r", "Config3?\r", "Config4?\r", "Config5?\r",
                              "EarlyWarning?\r", "Modem?\r", "System?\r"}) {
        const QByteArray answer = line_->Exchange(query);
        ASSERT_TRUE(answer.endsWith("\r\nOK\r\n")) << query;
        // "OK" at the start of a line ends the answer; nothing before it may
        // look like the end.
        EXPECT_EQ(answer.indexOf("\r\nOK"), answer.size() - 6) << query;
        ParseConfigScript(got, answer);
    }

    ExpectCarriedFieldsEqual(got, want);
    // The model is derived by the parser from the serial number and is not set in want.
    EXPECT_EQ(got.System.DeviceModel, "Ferrule"); // model code "03" of the SN
    // Date and time come from the simulator's clock, not from want; seconds are not compared
    // because the clock runs.
    EXPECT_EQ(got.System.DateDay, "24");
    EXPECT_EQ(got.System.DateMonth, "12");
    EXPECT_EQ(got.System.DateYear, "2019");
    EXPECT_EQ(got.System.TimeHour, "12");
    EXPECT_EQ(got.System.TimeMinute, "34");

    const QList<SerialDriver> list = ReadDriverAnswer(drivers);
    int used = 0;
    // Counts want's drivers up to the first with Id 0; the answer must list exactly these plus one
    // closing entry.
    while (want.Drivers[used].Id != 0)
        ++used;
    ASSERT_EQ(list.size(), used + 1);
    for (int i = 0; i < used; ++i) {
        EXPECT_EQ(list[i].Id, want.Drivers[i].Id) << "driver " << i;
        EXPECT_EQ(list[i].Kind, want.Drivers[i].Kind) << "driver " << i;
        EXPECT_EQ(list[i].Name, want.Drivers[i].Name) << "driver " << i;
    }
    EXPECT_EQ(list.last().Id, 0); // ends the list for the forms
}

// SetDefaultConfig must replace every carried field, and the driver names that comparison leaves
// out, with the factory configuration.
TEST_F(LoggerSimTest, SetDefaultConfigRestoresTheFactoryConfiguration) {
    sim_.SetConfig(NonDefaultConfig());
    EnterService();
    EXPECT_EQ(line_->Exchange("SetDefaultConfig\r"), QByteArray("SetDefaultConfig\r\r\nOK\r\n"));
    ExpectCarriedFieldsEqual(sim_.Config(), SimFactoryConfig());
    EXPECT_EQ(sim_.Config().Drivers[3].Name, SimFactoryConfig().Drivers[3].Name);
}

// Serial2 switches the simulator's line speed and stores the value, and neither an echo nor an OK
// arrives within 150 ms.
TEST_F(LoggerSimTest, Serial2ChangesTheLineSpeedWithoutAnswer) {
    EnterService();
    line_->Write("Serial2 9600\r");
    EXPECT_EQ(line_->ReadFor(150), QByteArray());
    EXPECT_EQ(sim_.LineSpeed(), 9600);
    EXPECT_EQ(sim_.Config().System.Serial2, "9600");
}

// Both ends start at 115200 and the handshake works; after Serial2 9600, logged as the fourth
// command, the simulator listens at 9600. Waiting for that fourth entry makes sure the switch
// happened before SaveConfig is sent, which at the old speed is neither answered nor logged, so
// the count stays 4 until the PC end also moves to 9600.
TEST_F(LoggerSimTest, CheckedSpeedIgnoresALineAtTheWrongSpeed) {
    SimFaults faults;
    faults.checkSpeed = true;
    sim_.SetFaults(faults);
    line_->SetSpeed(B115200);
    EnterService();
    line_->Write("Serial2 9600\r");
    ASSERT_TRUE(sim_.WaitForCommands(4, 1000));
    line_->Write("SaveConfig\r");
    EXPECT_EQ(line_->ReadFor(150), QByteArray());
    EXPECT_EQ(sim_.ReceivedCommands().size(), 4);
    line_->SetSpeed(B9600);
    EXPECT_TRUE(line_->Exchange("SaveConfig\r").endsWith("\r\nOK\r\n"));
}

// The log keeps each terminator as sent, CR or CRLF; "Name Wes" and "t\r", written 30 ms apart,
// are logged once as "Name West\r". Serial2 gets no answer, so the test waits for the sixth log
// entry instead of reading.
TEST_F(LoggerSimTest, CommandLogHoldsTheExactBytes) {
    EnterService();
    line_->Exchange("EWS 0\r\n");
    // A command that arrives in two writes is one command.
    line_->Write("Name Wes");
    line_->ReadFor(30);
    line_->Exchange("t\r");
    line_->Write("Serial2 57600\r");
    ASSERT_TRUE(sim_.WaitForCommands(6, 1000));
    EXPECT_EQ(sim_.ReceivedCommands(), QList<QByteArray>({"\r", "Exit\r", "Service\r", "EWS 0\r\n",
                                                          "Name West\r", "Serial2 57600\r"}));
}

// The observer is set before Start; the mutex guards seen against the simulator's own thread. The
// line is closed and the simulator stopped before seen is read, so every command has been
// reported; Service works without the CR and Exit first.
TEST(LoggerSimObserver, SeesEveryCommandOnceWithItsWholeTerminator) {
    LoggerSim sim;
    QList<QByteArray> seen;
    std::mutex m;
    sim.SetCommandObserver([&](const QByteArray& c) {
        std::lock_guard lock(m);
        seen.append(c);
    });
    ASSERT_TRUE(sim.Start(kPort, nullptr));
    {
        Line line(sim.LinkPath());
        line.Write("Service\r");
        line.ReadUntil("started\r\n");
        line.Write("EWS 1\r\n");
        line.ReadUntil("OK\r\n");
        line.Write("Exit\r");
        line.ReadUntil("\r\n");
    }
    sim.Stop();
    EXPECT_EQ(seen, QList<QByteArray>({"Service\r", "EWS 1\r\n", "Exit\r"}));
}

// A silent simulator logs the command but neither answers nor acts on it, so it stays out of
// service mode.
TEST_F(LoggerSimTest, SilentLoggerLogsButNeverAnswers) {
    SimFaults faults;
    faults.silent = true;
    sim_.SetFaults(faults);
    line_->Write("Service\r");
    EXPECT_EQ(line_->ReadFor(200), QByteArray());
    EXPECT_EQ(sim_.ReceivedCommands(), QList<QByteArray>({"Service\r"}));
    EXPECT_FALSE(sim_.InServiceMode());
}

// With stopAfter 2 the first two commands are answered; the third is logged, making 3, but gets no
// answer.
TEST_F(LoggerSimTest, StopAfterAnswersOnlyTheFirstCommands) {
    SimFaults faults;
    faults.stopAfter = 2;
    sim_.SetFaults(faults);
    EXPECT_EQ(line_->Exchange("\r", "\r\n"), QByteArray("\r\n"));
    EXPECT_EQ(line_->Exchange("Exit\r", "\r\n"), QByteArray("Exit\r\r\n"));
    line_->Write("Service\r");
    EXPECT_EQ(line_->ReadFor(200), QByteArray());
    EXPECT_EQ(sim_.ReceivedCommands().size(), 3);
}

// The 32-byte answer ("Service\r" 8, line end 2, "Service mode started" 20, line end 2) in pieces
// of 8 gives 4 pieces; each 30 ms pause is longer than the 10 ms that end a burst, so each piece
// is one burst.
TEST_F(LoggerSimTest, SplitAnswerArrivesInPiecesWithGapsAboveTheInterByteTimeout) {
    SimFaults faults;
    faults.pieceBytes = 8;
    faults.piecePauseMs = 30;
    sim_.SetFaults(faults);
    line_->Write("Service\r");
    // Collect bursts the way the program's port reads them: a read ends 10 ms
    // after the last byte.
    QList<QByteArray> bursts;
    QByteArray all;
    QElapsedTimer timer;
    timer.start();
    // After the first byte of a burst, reads continue while more arrives within 10 ms; the outer
    // wait of 500 ms covers the gap before the next piece.
    while (!all.contains("started\r\n") && timer.elapsed() < 3000) {
        QByteArray burst = line_->ReadSome(500);
        while (!burst.isEmpty()) {
            const QByteArray more = line_->ReadSome(10);
            if (more.isEmpty())
                break;
            burst += more;
        }
        if (!burst.isEmpty()) {
            bursts.append(burst);
            all += burst;
        }
    }
    EXPECT_EQ(all, QByteArray("Service\r\r\nService mode started\r\n"));
    EXPECT_EQ(bursts.size(), 4);
    for (const QByteArray& b : bursts)
        EXPECT_LE(b.size(), 8);
}

// Faults are set after the handshake so that it stays clean; the clock is set so that only the
// seconds digit may vary.
TEST_F(LoggerSimTest, GarbageIsOnlyBytesThePcDrops) {
    EnterService();
    SimFaults faults;
    faults.garbageEvery = 5;
    sim_.SetFaults(faults);
    sim_.SetClock(QDateTime(QDate(2019, 12, 24), QTime(12, 34, 50)));
    const QByteArray raw = line_->Exchange("?\r", "OK\r\n");
    QByteArray kept;
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        // Keeping printable ASCII plus CR and LF must give back the exact answer, and the raw
        // answer must be longer, so garbage was added and was only bytes of this kind.
        if ((b >= 0x20 && b <= 0x7e) || c == '\r' || c == '\n')
            kept += c;
    }
    EXPECT_GT(raw.size(), kept.size());
    static const QRegularExpression kAnswer(
        QStringLiteral("^\\?\r\r\nSN 12340612\r\nVersion 2.41\r\nDate 24.12.2019\r\nTime "
                       "12:34:5[0-9]\r\nOK\r\n$"));
    EXPECT_TRUE(kAnswer.match(QString::fromLatin1(kept)).hasMatch()) << kept.toStdString();
}

// The padding makes the answer longer than 12000 bytes, yet it still starts with the echo, ends
// with the OK line and contains "OK" only once, so the padding never imitates the end.
TEST_F(LoggerSimTest, OversizedAnswerStillEndsWithOk) {
    EnterService();
    SimFaults faults;
    faults.oversizeBytes = 12000;
    sim_.SetFaults(faults);
    const QByteArray answer = line_->Exchange("Config2?\r");
    EXPECT_GT(answer.size(), 12000);
    EXPECT_TRUE(answer.startsWith("Config2?\r"));
    EXPECT_TRUE(answer.endsWith("\r\nOK\r\n"));
    EXPECT_EQ(answer.count("OK"), 1);
}

// Nothing arrives in the first 150 ms of the 300 ms delay; the answer follows within ReadUntil's 2
// s.
TEST_F(LoggerSimTest, DelayedAnswerComesAfterTheDelay) {
    SimFaults faults;
    faults.delayMs = 300;
    sim_.SetFaults(faults);
    line_->Write("Service\r");
    EXPECT_EQ(line_->ReadFor(150), QByteArray());
    EXPECT_TRUE(line_->ReadUntil("started\r\n").contains("Service mode started"));
}

// The parameter is the DataFormat, which picks the column separator.
class LiveRowTest : public LoggerSimTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LiveRowTest, RowsCarryDateTimeAndOneValuePerColumn) {
    LoggerConfig cfg = sim_.Config();
    cfg.System.DataFormat = GetParam();
    cfg.Outputs[0].Input = "A1";
    cfg.Outputs[0].Max = 1;
    cfg.Outputs[1].Input = "A2";
    sim_.SetConfig(cfg);
    // Over 200 ms at one row per 30 ms at least two complete lines must arrive; the piece after
    // the last LF may be cut off and is not checked.
    sim_.StartLive(30);
    const QByteArray rows = line_->ReadFor(200);
    const QString sep = cfg.System.DataFormat == "CSV" ? "," : " ";
    // A row is date dd.mm.yyyy, separator, time hh:mm:ss, then exactly three values, each with an
    // optional minus sign and two decimals.
    const QRegularExpression row(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}%1\\d\\d:\\d\\d:\\d\\d"
                                                "(%1-?\\d+\\.\\d\\d){3}$")
                                     .arg(sep));
    const QList<QByteArray> lines = rows.split('\n');
    ASSERT_GE(lines.size(), 3) << rows.toStdString();
    for (qsizetype n = 0; n + 1 < lines.size(); ++n) {
        ASSERT_TRUE(lines[n].endsWith('\r'));
        EXPECT_TRUE(row.match(QString::fromLatin1(lines[n].chopped(1))).hasMatch())
            << lines[n].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LiveRowTest, ::testing::Values("Default", "CSV"),
                         [](const auto& info) { return std::string(info.param); });

// Live rows started in service mode stay held back, and they come once Exit leaves service mode.
TEST_F(LoggerSimTest, NoLiveRowsInServiceMode) {
    EnterService();
    sim_.StartLive(20);
    EXPECT_EQ(line_->ReadFor(150), QByteArray());
    line_->Exchange("Exit\r", "\r\n");
    EXPECT_FALSE(line_->ReadFor(150).isEmpty());
}

// At one row per 10 ms, 1800 ms without a reader give about 180 rows; fewer than 140 may be
// readable afterwards, so old rows are dropped. StopLive comes before reading so that only rows
// from the closed time are counted.
TEST(LoggerSimLine, RowsNobodyReadAreLostLikeOnAClosedPort) {
    LoggerSim sim;
    ASSERT_TRUE(sim.Start(kPort, nullptr));
    sim.StartLive(10);
    ::usleep(1800 * 1000); // about 180 rows go out while the port is closed
    Line line(sim.LinkPath());
    sim.StopLive();
    const QByteArray stale = line.ReadFor(50);
    EXPECT_LT(stale.count('\n'), 140) << "rows older than the unread limit were kept";
}

// Each round must create the port link as a symbolic link on Start and remove it on Stop, three
// times on the same simulator.
TEST(LoggerSimLifecycle, StartsAndStopsRepeatedlyAndCleansUpItsLink) {
    LoggerSim sim;
    const QString link = PortLinkPath(kPort);
    for (int round = 0; round < 3; ++round) {
        QString error;
        ASSERT_TRUE(sim.Start(kPort, &error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        Line line(link);
        ASSERT_TRUE(line.ok());
        EXPECT_TRUE(line.Exchange("Service\r", "started\r\n").contains("Service mode started"));
        sim.Stop();
        EXPECT_FALSE(QFileInfo(link).isSymLink());
    }
}

// A second simulator on a taken port fails with an error naming COM7 and leaves the first one's
// link in place.
TEST(LoggerSimLifecycle, RefusesAPortAnotherLoggerOffers) {
    LoggerSim first;
    LoggerSim second;
    ASSERT_TRUE(first.Start(kPort, nullptr));
    QString error;
    EXPECT_FALSE(second.Start(kPort, &error));
    EXPECT_TRUE(error.contains("COM7")) << error.toStdString();
    second.Stop(); // harmless when not running
    EXPECT_TRUE(QFileInfo(PortLinkPath(kPort)).isSymLink());
}

// A link left pointing at a terminal that does not exist is replaced, and the new link points at
// the simulator's own terminal.
TEST(LoggerSimLifecycle, ReplacesALinkWhoseDeviceIsGone) {
    const QString link = PortLinkPath(kPort);
    QDir().mkpath(PortsDirectory());
    QFile::remove(link);
    ASSERT_TRUE(QFile::link("/dev/pts/no-such-terminal", link));
    LoggerSim sim;
    QString error;
    EXPECT_TRUE(sim.Start(kPort, &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.SlavePath());
}

} // namespace

namespace {

// The simulated clock's offset from the PC's, in milliseconds.
qint64 ClockOffsetMs(const LoggerSim& sim) {
    // The PC time is read first; the few milliseconds before the simulated clock is read are
    // within the tests' 20 ms tolerance.
    const qint64 pc = QDateTime::currentMSecsSinceEpoch();
    return sim.Clock().toMSecsSinceEpoch() - pc;
}

} // namespace

TEST(LoggerSimClock, RunsWithItsOffsetAndDrift) {
    LoggerSim sim;
    // The offset is in seconds: -93.4 gives -93400 ms.
    sim.SetClockOffset(-93.4);
    EXPECT_NEAR(double(ClockOffsetMs(sim)), -93400.0, 20.0);
    // 10 % fast, so that half a second shows it.
    sim.SetClockDrift(100000);
    const qint64 before = ClockOffsetMs(sim);
    QElapsedTimer timer;
    timer.start();
    ::usleep(500000);
    const double gained = double(ClockOffsetMs(sim) - before);
    EXPECT_NEAR(gained, 0.1 * double(timer.elapsed()), 20.0);
    // Setting the clock keeps the drift.
    sim.SetClock(QDateTime::currentDateTime());
    EXPECT_NEAR(double(ClockOffsetMs(sim)), 0.0, 20.0);
}

// The identity answer carries the simulated clock; only the tens of the seconds are compared,
// because the clock runs.
TEST_F(LoggerSimTest, IdentityAnswerCarriesTheClock) {
    sim_.SetClock(QDateTime(QDate(2019, 12, 24), QTime(12, 34, 56)));
    EnterService();
    const QByteArray identity = line_->Exchange("?\r", "OK\r\n");
    EXPECT_TRUE(identity.contains("\r\nDate 24.12.2019\r\n")) << identity.toStdString();
    EXPECT_TRUE(identity.contains("\r\nTime 12:34:5")) << identity.toStdString();
}

TEST_F(LoggerSimTest, DateLineChangesTheDateAndTimeLineStartsItsSecond) {
    EnterService();
    // An earlier time line must not come back with a later date line.
    line_->Exchange("Time 1:2:3\r");
    sim_.SetClock(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7, 600)));
    // A date line changes only the date: the time of day goes on from 9:05:07.600 instead of
    // returning to 1:02:03.
    line_->Exchange("Date 1.2.2025\r");
    const QDateTime afterDate = sim_.Clock();
    EXPECT_EQ(afterDate.date(), QDate(2025, 2, 1));
    EXPECT_GE(afterDate.time(), QTime(9, 5, 7, 600));
    EXPECT_LT(afterDate.time(), QTime(9, 5, 9));

    // A time line sets the time to the start of the named second, dropping the old clock's 600 ms
    // part, so the clock reads under 300 ms past 13:04:05.
    line_->Exchange("Time 13:4:5\r");
    const QDateTime afterTime = sim_.Clock();
    EXPECT_EQ(afterTime.date(), QDate(2025, 2, 1));
    // The second it names begins as the line arrives.
    EXPECT_GE(afterTime.time(), QTime(13, 4, 5));
    EXPECT_LT(afterTime.time(), QTime(13, 4, 5, 300));
}
