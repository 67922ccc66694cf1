/*
 * Tests the config-script encoder at three levels: single lines from BuildScriptLine, the whole
 * file from EncodeConfigScript, and the device writer WriteConfigScript. Every case starts from
 * ResetToDefaults, so only the edited fields differ from the default output. Line tests are
 * table-driven: a LineCase pairs an edit of the defaults with a line kind, a 1-based channel and
 * the exact text expected. Refusal tests check that one field that is too long or outside Latin-1
 * makes encoding fail with empty bytes and an error naming the field, and leaves the device buffer
 * empty.
 */
#include "configscript.h"
#include "scopednumericlocale.h"

#include <QBuffer>
#include <QList>

#include <gtest/gtest.h>

#include <functional>

namespace corvina {
namespace {

// Returns a fresh config after ResetToDefaults; every expected string in this file assumes these
// values, for example Vref 2500.000 and Name with empty text.
LoggerConfig Defaults() {
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    return cfg;
}

// Encodes the config and splits it into lines with the CR removed. On the way it checks that
// encoding succeeded and that every line, the last one included, ends in CR LF.
QList<QByteArray> FileLines(const LoggerConfig& cfg) {
    const EncodedScript script = EncodeConfigScript(cfg);
    EXPECT_TRUE(script.ok()) << script.error.toStdString();
    EXPECT_TRUE(script.bytes.endsWith("\r\n"));
    // Splitting on LF leaves an empty entry after the final CR LF, which removeLast drops; without
    // that step the default file would count 173 entries instead of 172.
    QList<QByteArray> lines = script.bytes.split('\n');
    lines.removeLast(); // after the final LF
    for (QByteArray& line : lines) {
        // Each piece must still end with the CR of its CR LF pair, so a bare LF anywhere in the
        // file fails here.
        EXPECT_TRUE(line.endsWith('\r')) << line.constData();
        line.chop(1);
    }
    return lines;
}

// One row of the line table: test name, an optional edit of the defaults (nullptr keeps them), the
// line kind, the channel number and the exact Latin-1 text expected.
struct LineCase {
    const char* name;
    std::function<void(LoggerConfig&)> edit;
    LineKind kind;
    int channel;
    const char* expected;
};

using L = LineKind;

class WriterLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(WriterLineTest, BuildsTheLine) {
    LoggerConfig cfg = Defaults();
    // An empty std::function is skipped, which is why the default-only rows can pass nullptr.
    if (GetParam().edit)
        GetParam().edit(cfg);
    // The whole line is compared, spacing and trailing blanks included: "SmsNumber 3 " keeps the
    // space after the number, and "ModemNumber   " keeps its three.
    EXPECT_EQ(BuildScriptLine(cfg, GetParam().kind, GetParam().channel),
              QString::fromLatin1(GetParam().expected));
}

// Channels are 1-based while the arrays are 0-based: AnalogLongSet edits Analog[11] and builds
// channel 12. Unknown values fall back to defaults (Range "600" gives G=1, Digital type "X" gives
// F=0). A digital output input keeps only its prefix (D2) while a serial one is written whole.
// 4294967295u comes out as -1, and a 1e10f coefficient is written as 1e+010.
const LineCase kLineCases[] = {
    {"AnalogShort", nullptr, L::AnalogShort, 1, "a 1, M=0, V=0, P=1, O=0"},
    {"AnalogLong", nullptr, L::AnalogLong, 9, "a 9, M=0, U=0, G=1, R=0, P=1, O=0"},
    {"AnalogLongSet",
     [](LoggerConfig& c) { c.Analog[11] = {1, 1, 0, "625", "UNIP", "PT100", "P4", "O7"}; },
     L::AnalogLong, 12, "a 12, M=1, U=1, G=3, R=1, P=4, O=7"},
    {"AnalogUnknownRangeIsCode1", [](LoggerConfig& c) { c.Analog[9].Range = "600"; }, L::AnalogLong,
     10, "a 10, M=0, U=0, G=1, R=0, P=1, O=0"},
    {"FlagOtherThanOneIsZero", [](LoggerConfig& c) { c.Analog[0].Measure = 2; }, L::AnalogShort, 1,
     "a 1, M=0, V=0, P=1, O=0"},
    {"Digital", nullptr, L::Digital, 1, "d 1, M=0, F=1, P=1, O=0"},
    {"DigitalCount", [](LoggerConfig& c) { c.Digital[1].Type = "COUNT"; }, L::Digital, 2,
     "d 2, M=0, C=1, P=1, O=0"},
    {"DigitalTime", [](LoggerConfig& c) { c.Digital[1].Type = "TIME"; }, L::Digital, 2,
     "d 2, M=0, T=1, P=1, O=0"},
    {"DigitalUnknownType", [](LoggerConfig& c) { c.Digital[1].Type = "X"; }, L::Digital, 2,
     "d 2, M=0, F=0, P=1, O=0"},
    {"Internal", nullptr, L::Internal, 1, "i 1, B=0, C=0, P=1, O=0"},
    {"Serial", nullptr, L::Serial, 1, "s 1, M=0, C=1, S=115200, B=8, P=None, T=1, D=, A="},
    {"SerialPort2", [](LoggerConfig& c) { c.Serial[3].Com = "COM2"; }, L::Serial, 4,
     "s 4, M=0, C=2, S=115200, B=8, P=None, T=1, D=, A="},
    {"Output", nullptr, L::Output, 1, "o 1, I=0, N=0, X=0, S=0, V=0, P=1, A="},
    {"OutputDigitalInput", [](LoggerConfig& c) { c.Outputs[0].Input = "D2_Rain_gauge"; }, L::Output,
     1, "o 1, I=D2, N=0, X=0, S=0, V=0, P=1, A="},
    {"OutputSerialInputWhole", [](LoggerConfig& c) { c.Outputs[0].Input = "S1_WS_Speed"; },
     L::Output, 1, "o 1, I=S1_WS_Speed, N=0, X=0, S=0, V=0, P=1, A="},
    {"Rule", nullptr, L::Rule, 1, "e 1, I=0, T=NONE, L=, M=, A=, U=, B=0000000000000000"},
    {"RuleT1AndT16",
     [](LoggerConfig& c) {
         // T1 is index 0. In the B= field the first digit stands for T16 and the last for T1, so
         // T1 with T16 gives 1000000000000001, and T2 alone (next row) gives 0000000000000010.
         c.Ews[0].T[0] = 1;
         c.Ews[0].T[15] = 1;
     },
     L::Rule, 1, "e 1, I=0, T=NONE, L=, M=, A=, U=, B=1000000000000001"},
    {"RuleT2", [](LoggerConfig& c) { c.Ews[0].T[1] = 1; }, L::Rule, 1,
     "e 1, I=0, T=NONE, L=, M=, A=, U=, B=0000000000000010"},
    {"PolyIdentity", nullptr, L::Polynomial, 1, "p 1, 0=0, 1=1, 2=0, 3=0"},
    {"PolyCoefficients",
     [](LoggerConfig& c) {
         // Coefficients 0 to 3 in order; the expected line uses the shortest form with a
         // three-digit exponent, so 0.1f becomes 0.1 and 1.5e-5f becomes 1.5e-005.
         c.Polys[1] = {0.1f, -2.5f, 1e10f, 1.5e-5f};
     },
     L::Polynomial, 2, "p 2, 0=0.1, 1=-2.5, 2=1e+010, 3=1.5e-005"},
    {"SmsNumberEmpty", nullptr, L::SmsNumber, 3, "SmsNumber 3 "},
    {"SmsNumber", [](LoggerConfig& c) { c.SmsNumber[11] = "+123456"; }, L::SmsNumber, 12,
     "SmsNumber 12 +123456"},
    {"Name", nullptr, L::Name, 0, "Name "},
    {"Vref", [](LoggerConfig& c) { c.System.Vref = 1234.5f; }, L::Vref, 0, "Vref 1234.500"},
    {"VrefDefault", nullptr, L::Vref, 0, "Vref 2500.000"},
    {"MeasDelayUnsigned", [](LoggerConfig& c) { c.System.MeasDelay = 255; }, L::MeasDelay, 0,
     "MeasDelay 255"},
    {"RepIntervalNotCut", [](LoggerConfig& c) { c.System.RepInterval = 1234567; }, L::RepInterval,
     0, "RepInterval 1234567"},
    {"ModemInterval", [](LoggerConfig& c) { c.Modem.ModemInterval = 0.5f; }, L::ModemInterval, 0,
     "ModemInterval 0.500"},
    {"ModemOnTime",
     [](LoggerConfig& c) {
         // Hour and minute are written without zero padding and the seconds as a literal 00, so 7
         // and 5 give 7:5:00.
         c.Modem.ModemOnTimeHour = 7;
         c.Modem.ModemOnTimeMinute = 5;
     },
     L::ModemOnTime, 0, "ModemOnTime 7:5:00"},
    {"ModemOnDurationSigned", [](LoggerConfig& c) { c.Modem.ModemOnDuration = 4294967295u; },
     L::ModemOnDuration, 0, "ModemOnDuration -1"},
    {"ModemNumberConstant", [](LoggerConfig& c) { c.Modem.ModemNumber = "+4917"; }, L::ModemNumber,
     0, "ModemNumber   "},
    {"DataFormatDefault", nullptr, L::DataFormat, 0, "DataFormat 0"},
    {"DataFormatCsv", [](LoggerConfig& c) { c.System.DataFormat = "CSV"; }, L::DataFormat, 0,
     "DataFormat 1"},
    {"DataFormatOther", [](LoggerConfig& c) { c.System.DataFormat = "2"; }, L::DataFormat, 0,
     "DataFormat 2"},
    {"RS485On", [](LoggerConfig& c) { c.System.RS485 = 1; }, L::RS485, 0, "RS485 1"},
    {"FtpEmail", nullptr, L::Ftp, 0, "Ftp 0"},
    {"FtpFtp", [](LoggerConfig& c) { c.Modem.ModemMode = "FTP"; }, L::Ftp, 0, "Ftp 1"},
    {"TimeZoneNegative", [](LoggerConfig& c) { c.Modem.TimeZone = -3; }, L::TimeZone, 0,
     "TimeZone -3"},
    {"EwsOn", [](LoggerConfig& c) { c.System.EWS = 1; }, L::EwsState, 0, "EWS 1"},
    {"EwsOpeningAlwaysOff", [](LoggerConfig& c) { c.System.EWS = 1; }, L::EwsOff, 0, "EWS 0"},
};

// The name field becomes the test-name suffix, so each name in kLineCases must be unique and
// contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, WriterLineTest, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The default file holds 172 lines. EWS 0 and SaveConfig open it, system lines fill indices 2 to
// 33, channel lines fill 34 to 168, and SaveConfig, EWS 0, SaveConfig close it.
TEST(WriteConfigScript, DefaultFileHas172LinesInOrder) {
    const QList<QByteArray> lines = FileLines(Defaults());
    ASSERT_EQ(lines.size(), 172);
    EXPECT_EQ(lines[0], "EWS 0");
    EXPECT_EQ(lines[1], "SaveConfig");
    EXPECT_EQ(lines[2], "Name ");
    EXPECT_EQ(lines[33], "PasswordApn ");
    EXPECT_EQ(lines[34], "a 1, M=0, V=0, P=1, O=0");
    EXPECT_EQ(lines[42], "a 9, M=0, U=0, G=1, R=0, P=1, O=0");
    EXPECT_EQ(lines[169], "SaveConfig");
    EXPECT_EQ(lines[170], "EWS 0");
    EXPECT_EQ(lines[171], "SaveConfig");

    // Each channel kind appears in one block, in ascending order.
    QByteArray letters;
    // mid(34, 135) takes indices 34 to 168. The expected block counts 20+8+19+8+32+16+16+16 add up
    // to exactly 135.
    for (const QByteArray& line : lines.mid(34, 135))
        letters += line.startsWith("SmsNumber") ? 'n' : line[0];
    EXPECT_EQ(letters, QByteArray(20, 'a') + QByteArray(8, 'd') + QByteArray(19, 'i') +
                           QByteArray(8, 's') + QByteArray(32, 'o') + QByteArray(16, 'e') +
                           QByteArray(16, 'p') + QByteArray(16, 'n'));
}

// A non-ASCII Name must reach the device as one Latin-1 byte (é as 0xE9), not as UTF-8, and sit
// between CR LF pairs.
TEST(WriteConfigScript, WritesLatin1BytesAndCrLf) {
    LoggerConfig cfg = Defaults();
    cfg.System.Name = QString::fromUtf8("Caf\u00e9");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    ASSERT_TRUE(WriteConfigScript(cfg, buffer, &error)) << error.toStdString();
    EXPECT_TRUE(buffer.data().contains(QByteArray("\r\nName Caf\xe9\r\n")));
}

// A desktop with a decimal comma must not change a byte of the file: in a
// polynomial line the comma would even split a coefficient in two.
TEST(WriteConfigScript, WritesTheSameBytesUnderACommaLocale) {
    // The config is encoded once in the current locale and again inside a ScopedNumericLocale, and
    // the two byte arrays must match exactly.
    LoggerConfig cfg = Defaults();
    cfg.System.Vref = 1234.5f;
    cfg.Modem.ModemInterval = 1.5f;
    cfg.Polys[0] = {1.5f, -0.25f, 1e-5f, 3.0f};
    const QByteArray inC = EncodeConfigScript(cfg).bytes;
    test::ScopedNumericLocale locale;
    // If the comma locale cannot be set, the test fails with kCommaLocaleMissing; it does not
    // silently compare two runs in the same locale.
    ASSERT_TRUE(locale.ok()) << test::kCommaLocaleMissing;
    const EncodedScript inGerman = EncodeConfigScript(cfg);
    ASSERT_TRUE(inGerman.ok());
    EXPECT_EQ(inGerman.bytes, inC);
    // Spot checks that the float fields appear with decimal points. Equal bytes alone would also
    // pass if both runs had written commas.
    for (const char* line : {"\r\nVref 1234.500\r\n", "\r\nModemInterval 1.500\r\n",
                             "\r\np 1, 0=1.5, 1=-0.25, 2=1e-005, 3=3\r\n"})
        EXPECT_TRUE(inGerman.bytes.contains(line)) << line;
}

// One refusal: an edit that makes some text unstorable, and the subject that the error message
// must contain.
struct RefusalCase {
    const char* name;
    std::function<void(LoggerConfig&)> edit;
    const char* subject;
};

class WriterRefusalTest : public testing::TestWithParam<RefusalCase> {};

// A line that cannot be stored whole is never cut or dropped: the whole
// script is refused and the message names the field.
TEST_P(WriterRefusalTest, RefusesAndNamesTheField) {
    LoggerConfig cfg = Defaults();
    // Unlike the line cases, every refusal row must supply an edit; calling an empty std::function
    // throws std::bad_function_call.
    GetParam().edit(cfg);
    const EncodedScript script = EncodeConfigScript(cfg);
    EXPECT_FALSE(script.ok());
    // A refused script yields no partial bytes, not even the lines before the bad field.
    EXPECT_TRUE(script.bytes.isEmpty());
    EXPECT_TRUE(script.error.contains(QLatin1String(GetParam().subject)))
        << script.error.toStdString();

    // The device writer must refuse the same config and leave the buffer empty, so no partial
    // script reaches the device.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(WriteConfigScript(cfg, buffer));
    EXPECT_TRUE(buffer.data().isEmpty());
}

// EmailTo at 118 characters is one past the 117 that fit (see LongestTextThatFitsIsWritten). Table
// entries are named by 1-based labels, so Outputs[4] is OUT5 and Ews[2] is EWS3.
const RefusalCase kRefusals[] = {
    {"NameOutsideLatin1", [](LoggerConfig& c) { c.System.Name = QString::fromUtf8("\u03a9"); },
     "Name"},
    {"LongEmailTo", [](LoggerConfig& c) { c.Modem.EmailTo = QString(118, 'x'); }, "EmailTo"},
    {"LongOutputAlias", [](LoggerConfig& c) { c.Outputs[4].Alias = QString(120, 'x'); },
     "output channel OUT5"},
    {"UnitsOutsideLatin1", [](LoggerConfig& c) { c.Ews[2].Units = QString::fromUtf8("\u2103"); },
     "early-warning rule EWS3"},
};

INSTANTIATE_TEST_SUITE_P(Refusals, WriterRefusalTest, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriteConfigScript, LongestTextThatFitsIsWritten) {
    LoggerConfig cfg = Defaults();
    // The LongEmailTo refusal above uses 118 characters, one more than this limit.
    cfg.Modem.EmailTo = QString(125 - 8, 'x'); // "EmailTo " + text = 125 bytes + CR LF
    EXPECT_TRUE(EncodeConfigScript(cfg).ok());
}

// Entries beyond the written channel counts are ignored even when set. Outputs[40], Internal[25]
// (i 26) and Serial[12] (s 13) lie past the 32 output, 19 internal and 8 serial lines of the
// default file.
TEST(WriteConfigScript, UnusedTableEntriesAreNotWritten) {
    LoggerConfig cfg = Defaults();
    cfg.Outputs[40].Alias = "hidden";
    cfg.Internal[25].Input1 = "O3";
    cfg.Serial[12].Address = "9";
    const EncodedScript script = EncodeConfigScript(cfg);
    EXPECT_FALSE(script.bytes.contains("hidden"));
    EXPECT_FALSE(script.bytes.contains("i 26"));
    EXPECT_FALSE(script.bytes.contains("s 13"));
}

} // namespace
} // namespace corvina
