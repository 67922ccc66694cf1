/*
 * Tests for comparing two logger configurations field by field as a send would write them, and for
 * the record of which fields a logger's answer named. The parameterised cases change one copy of
 * the defaults and expect the exact difference lines, in order. Two probe configurations that
 * differ on the wire in every sent field give a reference: after both parse the same answer, a
 * field whose wire text matches in both was set by the answer. CReportedFields::IsReported(i) is
 * checked against that reference by index into SentFields.
 */
#include "configcompare.h"
#include "configparser.h"
#include "configscript.h"
#include "reportedfields.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace corvina {
namespace {

// Both sides of most comparisons start here, so only the case's own change can show up as a
// difference.
LoggerConfig Defaults() {
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    return cfg;
}

// Keeps the comparison's order, so an expected list checks the order of the differences as well as
// their text.
QStringList Lines(const ConfigComparison& c) {
    QStringList lines;
    for (const FieldDifference& d : c.differences)
        lines << DifferenceLine(d);
    return lines;
}

// The name becomes the suffix of the test name through INSTANTIATE_TEST_SUITE_P, so each name must
// be a valid gtest identifier and unique.
struct CompareCase {
    const char* name;
    std::function<void(LoggerConfig&)> change; // applied to the second configuration
    QStringList expected;                      // difference lines, in file order
};

class CompareTest : public testing::TestWithParam<CompareCase> {};

// No record of reported fields is passed, so nothing may be set apart as not reported.
TEST_P(CompareTest, NamesEachFieldThatWouldBeSentDifferently) {
    const LoggerConfig first = Defaults();
    LoggerConfig second = first;
    GetParam().change(second);
    const ConfigComparison c = CompareConfigs(first, second);
    EXPECT_EQ(Lines(c), GetParam().expected);
    EXPECT_TRUE(c.notReported.empty());
}

// Channel arrays are zero-based and labels one-based: Analog[11] is shown as AIN12. Values are
// shown as the forms show them, for example Range "1250" and DataFormat "CSV".
const CompareCase kCases[] = {
    {"Equal", [](LoggerConfig&) {}, {}},
    {"SystemKey",
     [](LoggerConfig& c) { c.System.MeasInterval = 600; },
     {"System MeasInterval: \"0\" -> \"600\""}},
    {"DataFormatShownAsTheFormShowsIt",
     [](LoggerConfig& c) { c.System.DataFormat = "CSV"; },
     {"System DataFormat: \"Default\" -> \"CSV\""}},
    {"EarlyWarningSwitch",
     [](LoggerConfig& c) { c.System.EWS = 1; },
     {"System EWS: \"0\" -> \"1\""}},
    {"ModemModeUnderItsFormName",
     [](LoggerConfig& c) { c.Modem.ModemMode = "FTP"; },
     {"Modem ModemMode: \"EMAIL\" -> \"FTP\""}},
    {"ModemText",
     [](LoggerConfig& c) { c.Modem.EmailTo = "a@b.c"; },
     {"Modem EmailTo: \"\" -> \"a@b.c\""}},
    {"AnalogRangeShownInMillivolts",
     [](LoggerConfig& c) { c.Analog[11].Range = "1250"; },
     {"AIN12 RANGE: \"2500\" -> \"1250\""}},
    {"AnalogShortForm",
     [](LoggerConfig& c) {
         // The expected lines put VECT before POLY, following the field order of the line rather
         // than the order of these assignments.
         c.Analog[2].Vect = 1;
         c.Analog[2].Poly = "P4";
     },
     {"AIN3 VECT: \"0\" -> \"1\"", "AIN3 POLY: \"P1\" -> \"P4\""}},
    {"DigitalType",
     [](LoggerConfig& c) { c.Digital[1].Type = "COUNT"; },
     {"DIN2 TYPE: \"FREQ\" -> \"COUNT\""}},
    {"InternalInput",
     [](LoggerConfig& c) { c.Internal[4].Input1 = "O3"; },
     {"IIN5 INPUT1: \"0\" -> \"O3\""}},
    {"SerialPortAndAddress",
     [](LoggerConfig& c) {
         c.Serial[1].Com = "COM2";
         c.Serial[1].Address = "7, 8";
     },
     {"SIN2 COM: \"COM1\" -> \"COM2\"", "SIN2 ADDRESS: \"\" -> \"7, 8\""}},
    {"OutputAliasAndFlag",
     [](LoggerConfig& c) {
         c.Outputs[2].Sdev = 1;
         c.Outputs[2].Alias = "Rain";
     },
     {"OUT3 SDEV: \"0\" -> \"1\"", "OUT3 ALIAS: \"\" -> \"Rain\""}},
    {"RuleFlagsOneByOne",
     [](LoggerConfig& c) {
         c.Ews[3].Type = "MORE";
         c.Ews[3].T[15] = 1;
     },
     {"EWS4 TYPE: \"NONE\" -> \"MORE\"", "EWS4 T16: \"0\" -> \"1\""}},
    {"PolynomialCoefficient",
     [](LoggerConfig& c) { c.Polys[3].A2 = 0.5f; },
     {"P4 A2: \"0\" -> \"0.5\""}},
    {"SmsNumber",
     [](LoggerConfig& c) { c.SmsNumber[1] = "+4912345"; },
     {"SMS2 SmsNumber: \"\" -> \"+4912345\""}},
    // What the send does not write, or writes the same, is no difference.
    {"SensorBehindAnOutputsInput",
     [](LoggerConfig& c) {
         // The input is expected on the wire as "A1", without the sensor suffix, and the analog
         // Sensor change gives no line of its own.
         c.Outputs[0].Input = "A1_PT100";
         c.Analog[0].Sensor = "PT100";
     },
     {"OUT1 INPUT: \"0\" -> \"A1\""}},
    {"NothingTheSendLeavesOut",
     [](LoggerConfig& c) {
         // Every value set here is expected to leave the comparison empty.
         c.System.SN = "12340612";
         c.System.Version = "Version 2.41";
         c.System.Vref = 1234.5f;
         c.System.DateDay = "5";
         c.System.TimeHour = "9";
         c.Modem.ModemNumber = "+49170";
         c.Internal[0].Alias = "Battery";
         c.Drivers[0] = {1, 1, "NONE"};
         c.Link.PortName = "COM9";
     },
     {}},
    {"RangeWithTheSameCode", [](LoggerConfig& c) { c.Analog[12].Range = "2500mV"; }, {}},
};
// Each case's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, CompareTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// SentFields must give the same count and the same where and field at each index whatever the
// values are. That is what lets comparisons pair fields by position and lets IsReported take a
// plain index.
TEST(CompareTest, SameFieldNamesForEveryConfiguration) {
    const std::vector<SentField> a = SentFields(Defaults());
    const std::vector<SentField> b = SentFields(LoggerConfig{});
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].where + a[i].field, b[i].where + b[i].field);
}

// A text may hold what looks like the next field on its line; two
// configurations whose lines are the same to the letter are read alike by the
// logger and differ in nothing, however their texts split.
TEST(CompareTest, LinesTheSameToTheLetterAreNoDifference) {
    LoggerConfig first = Defaults();
    LoggerConfig second = Defaults();
    // The first keeps ", A=7" inside the driver text and the second keeps "7, A=" in the address.
    // The ASSERT below confirms that both build the same serial line.
    first.Serial[0].Driver = "NONE, A=7";
    first.Serial[0].Address = "";
    second.Serial[0].Driver = "NONE";
    second.Serial[0].Address = "7, A=";
    ASSERT_EQ(BuildScriptLine(first, LineKind::Serial, 1),
              BuildScriptLine(second, LineKind::Serial, 1));
    EXPECT_TRUE(CompareConfigs(first, second).Same())
        << Lines(CompareConfigs(first, second)).join('\n').toStdString();
    // One letter more and the values are named.
    second.Serial[0].Address = "7, A=1";
    EXPECT_EQ(Lines(CompareConfigs(first, second)),
              (QStringList{"SIN1 DRIVER: \"NONE, A=7\" -> \"NONE\"",
                           "SIN1 ADDRESS: \"\" -> \"7, A=1\""}));
}

// Two configurations whose every sent field starts with a different value
// on the wire: parsing an answer into both, a field that ends up the same in
// both was set by the answer alone. This is what the parser's own account of
// the fields it named is checked against.
LoggerConfig Probe(int variant) {
    // Variant 0 uses defaults-like values and any other variant uses different ones. Any nonzero
    // argument gives the same probe.
    const bool one = variant != 0;
    // A text no answer carries, so that even an empty reported text counts.
    const QString text = one ? QStringLiteral("\x01\x01\x01\x01") : QString();
    // Flags take 0 or 1, so each flag field differs between the probes.
    const Flag flag = one ? 1 : 0;
    const QString poly = one ? QStringLiteral("P2") : QStringLiteral("P1");
    const QString output = one ? QStringLiteral("O1") : QStringLiteral("O0");

    LoggerConfig cfg;
    for (AnalogInput& a : cfg.Analog) {
        // Enumerated fields get two different valid choices per variant (for example Range 2500
        // against 1250), so each probe encodes them differently.
        a.Measure = a.Ratio = a.Vect = flag;
        a.Range = one ? QStringLiteral("1250") : QStringLiteral("2500");
        a.Polarity = one ? QStringLiteral("UNIP") : QStringLiteral("BIP");
        a.Poly = poly;
        a.Output = output;
    }
    for (DigitalInput& d : cfg.Digital) {
        d.Measure = flag;
        d.Type = one ? QStringLiteral("COUNT") : QStringLiteral("FREQ");
        d.Poly = poly;
        d.Output = output;
    }
    for (InternalInput& i : cfg.Internal) {
        i.Input1 = i.Input2 = text;
        i.Poly = poly;
        i.Output = output;
    }
    for (SerialInput& s : cfg.Serial) {
        s.Measure = flag;
        s.Com = one ? QStringLiteral("COM2") : QStringLiteral("COM1");
        s.Brate = s.Bits = s.Parity = s.Stopb = s.Driver = s.Address = text;
    }
    for (OutputChannel& o : cfg.Outputs) {
        o.Input = o.Alias = text;
        o.Min = o.Max = o.Sdev = o.Vect = flag;
        o.Poly = poly;
    }
    for (EwsRule& e : cfg.Ews) {
        e.Input = e.Type = e.LogInt = e.ModemInt = e.Alarm = e.Units = text;
        e.T.fill(flag);
    }
    // Polynomial coefficients and the modem interval differ as 0.0 against 1.0.
    const float number = one ? 1.0f : 0.0f;
    for (Polynomial& p : cfg.Polys)
        p = {number, number, number, number};
    cfg.SmsNumber.fill(text);

    SystemSettings& sys = cfg.System;
    sys.Name = sys.Serial1 = sys.Serial2 = sys.RS485Address = text;
    sys.MeasInterval = sys.LogInterval = sys.RepInterval = flag;
    sys.MeasDelay = uint8_t(flag);
    sys.DataFormat = one ? QStringLiteral("CSV") : QStringLiteral("Default");
    sys.RS485 = sys.EWS = flag;

    ModemSettings& m = cfg.Modem;
    m.ModemInterval = number;
    m.ModemOnTimeHour = m.ModemOnTimeMinute = m.ModemOnDuration = uint32_t(flag);
    m.TimeZone = flag;
    m.ModemMode = one ? QStringLiteral("FTP") : QStringLiteral("EMAIL");
    // Points at each modem text field so that all of them get the variant's text in one loop.
    for (QString* t : {&m.ModemPIN, &m.APN, &m.IP, &m.UserName, &m.Password, &m.EmailFrom,
                       &m.EmailTo, &m.TimeServer, &m.SmsCenter, &m.IPConnect, &m.IPConfig,
                       &m.UserNameConfig, &m.PasswordConfig, &m.UserNameApn, &m.PasswordApn})
        *t = text;
    return cfg;
}

std::vector<bool> ReportedByProbes(const QByteArray& answer) {
    // Both probes parse the same answer; fields the answer does not touch keep their differing
    // starting values.
    std::array<LoggerConfig, 2> probes{Probe(0), Probe(1)};
    for (LoggerConfig& probe : probes)
        ParseConfigScript(probe, answer);
    const std::vector<SentField> a = SentFields(probes[0]);
    const std::vector<SentField> b = SentFields(probes[1]);
    std::vector<bool> reported(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        reported[i] = a[i].wire == b[i].wire;
    return reported;
}

// The probes must differ on the wire in every field, or an unreported field
// would pass as reported.
TEST(ReportedFieldsTest, ProbesDifferInEveryField) {
    const std::vector<SentField> a = SentFields(Probe(0));
    const std::vector<SentField> b = SentFields(Probe(1));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NE(a[i].wire, b[i].wire) << qPrintable(a[i].where + " " + a[i].field);
}

TEST(ReportedFieldsTest, FieldsNoAnswerNamedAreSetApart) {
    // The logger side changes three fields, but the answer below names only AIN12's line and Name,
    // so MeasInterval cannot be listed as a difference.
    LoggerConfig logger = Defaults();
    // The logger reports AIN12 and the name, nothing else; what it left out
    // is still at the retrieve's values and would look different.
    logger.Analog[11].Range = "1250";
    logger.System.Name = "Hut";
    logger.System.MeasInterval = 5;
    CReportedFields reported;
    reported.Feed("\r\na 12, M=0, U=0, G=2, R=0, P=1, O=0\r\nName Hut\r\nOK\r\n");

    // With the record passed, a field that differs but was not reported goes to notReported
    // instead of the difference lines.
    const ConfigComparison c = CompareConfigs(Defaults(), logger, &reported);
    EXPECT_EQ(Lines(c),
              (QStringList{"System Name: \"\" -> \"Hut\"", "AIN12 RANGE: \"2500\" -> \"1250\""}));
    QStringList notReported;
    for (const FieldName& f : c.notReported)
        notReported << FieldLabel(f);
    EXPECT_TRUE(notReported.contains("System MeasInterval"));
    EXPECT_TRUE(notReported.contains("AIN11 RANGE"));
    EXPECT_FALSE(notReported.contains("AIN12 RANGE"));
    EXPECT_FALSE(notReported.contains("AIN12 POLY"));
    EXPECT_FALSE(notReported.contains("System Name"));
    // The answer named seven sent fields, matching the six keys of the AIN12 line plus Name; every
    // other sent field is unreported.
    EXPECT_EQ(c.notReported.size() + 7, SentFields(logger).size());
}

TEST(ReportedFieldsTest, AnEmptyReportedTextCountsAsReported) {
    CReportedFields reported;
    // A key with nothing after it still counts as reported: "EmailTo " marks Modem EmailTo, and
    // "SmsNumber 2 " marks SMS2.
    reported.Feed("EmailTo \r\nSmsNumber 2 \r\n");
    const std::vector<SentField> fields = SentFields(Defaults());
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString label = fields[i].where + " " + fields[i].field;
        // Every field other than those two must stay unreported.
        EXPECT_EQ(reported.IsReported(i), label == "Modem EmailTo" || label == "SMS2 SmsNumber")
            << qPrintable(label);
    }
}

} // namespace
// The parser's account of what an answer named must agree with what its
// stores did, for the values it takes and for those it refuses.
TEST(ReportedFieldsTest, ParserNamesExactlyTheFieldsItsStoresSet) {
    // The answers cover refused codes, channels outside the tables, overlong rule flags, keys the
    // send leaves out, an analog line's extra fields and a last line without CR. The parser's
    // record must agree with the probes even where its stores take nothing.
    const char* const kAnswers[] = {
        "a 12, M=0, U=0, G=2, R=0, P=1, O=0\r\n",
        "a 3, M=1, V=1, G=4, U=1, R=1, P=2, O=5, A=PT100\r\n",  // a short line's extra fields
        "a 13, G=9\r\na 14, G=x\r\na 15, G=0\r\na 21, M=1\r\n", // codes and channels outside
        "d 2, M=1, C=1, P=3, O=4\r\nd 3, F=0, T=2\r\nd 4, T=1\r\n",
        "i 5, B=O1, C=O2, P=1, O=3, A=Alias\r\ni 25, B=1\r\n",
        "s 1, M=1, C=2, S=9600, B=8, P=None, T=1, D=SDI, A=7\r\n",
        "o 3, I=A3_PT100, N=1, X=0, S=1, V=0, P=2, A=Air\r\no 40, I=1\r\n",
        "e 4, I=O1, T=MORE, L=1, M=2, A=35, U=degC, B=10x1\r\n",
        "e 5, B=0000000000000001\r\ne 6, B=1111111111111111111\r\n",
        "p 16, 0=1.5, 1=2, 2=-3, 3=4e-3\r\np 17, 0=1\r\n",
        "Name Hut\r\nMeasInterval 60 sec\r\nMeasDelay 3\r\nVref 2500.0 mV\r\n",
        "Ftp 1\r\nEWS 1\r\nModemOnTime 7:30:00\r\nTimeZone -2\r\nDataFormat 2\r\n",
        "Ftp 2\r\nEWS x\r\nSmsNumber 17 +49\r\nSmsNumber 3 +4917\r\n",
        "SN 12340612\r\nVersion 2.41\r\nTime 12:00:00\r\nDate 1.1.24\r\nModemNumber +49\r\n",
        "ModemPIN 4711\r\nPassword x\r\nPasswordConfig y\r\nPasswordApn z\r\nUserName u\r\n",
        "a 9, M=1, Name x\r\n", // a key in a channel line's last field
        "Serial1 9600 bps\r\nSerial2 \r\nRS485 1\r\nRS485Address 4\r\nIPConfig 1.2.3.4\r\n",
        "no CR after this line: Name x",
    };
    for (const char* answer : kAnswers) {
        CReportedFields reported;
        LoggerConfig cfg = Defaults();
        // A fresh record and configuration for each answer, so no answer's fields carry over to
        // the next.
        reported.Parse(cfg, answer);
        // Reference from the probes; its indices match IsReported because the field list has the
        // same order for every configuration.
        const std::vector<bool> expected = ReportedByProbes(answer);
        const std::vector<SentField> fields = SentFields(cfg);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(reported.IsReported(i), expected[i])
                << answer << qPrintable(fields[i].where + " " + fields[i].field);
    }
}

// Parsing through the record stores exactly what a plain parse stores.
TEST(ReportedFieldsTest, ParseStoresWhatThePlainParseStores) {
    // Mixes a channel line, system keys, a rule's flags and the modem mode, so the comparison
    // below exercises several kinds of store.
    const QByteArray answer = "a 12, M=1, G=3\r\nName Hut\r\nEWS 1\r\ne 2, B=101\r\nFtp 1\r\n";
    LoggerConfig plain = Defaults();
    LoggerConfig recorded = Defaults();
    CReportedFields reported;
    // The return values must match, and so must the scripts encoded from both configurations.
    EXPECT_EQ(reported.Parse(recorded, answer), ParseConfigScript(plain, answer));
    EXPECT_EQ(EncodeConfigScript(recorded).bytes, EncodeConfigScript(plain).bytes);
}

} // namespace corvina
