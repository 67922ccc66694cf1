#include "configcompare.h"
#include "configparser.h"
#include "configscript.h"
#include "reportedfields.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace corvina {
namespace {

LoggerConfig Defaults() {
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    return cfg;
}

QStringList Lines(const ConfigComparison& c) {
    QStringList lines;
    for (const FieldDifference& d : c.differences)
        lines << DifferenceLine(d);
    return lines;
}

struct CompareCase {
    const char* name;
    std::function<void(LoggerConfig&)> change; // applied to the second configuration
    QStringList expected;                      // difference lines, in file order
};

class CompareTest : public testing::TestWithParam<CompareCase> {};

TEST_P(CompareTest, NamesEachFieldThatWouldBeSentDifferently) {
    const LoggerConfig first = Defaults();
    LoggerConfig second = first;
    GetParam().change(second);
    const ConfigComparison c = CompareConfigs(first, second);
    EXPECT_EQ(Lines(c), GetParam().expected);
    EXPECT_TRUE(c.notReported.empty());
}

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
         c.Outputs[0].Input = "A1_PT100";
         c.Analog[0].Sensor = "PT100";
     },
     {"OUT1 INPUT: \"0\" -> \"A1\""}},
    {"NothingTheSendLeavesOut",
     [](LoggerConfig& c) {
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
INSTANTIATE_TEST_SUITE_P(Kinds, CompareTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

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

// The probes must differ on the wire in every field, or an unreported field
// would pass as reported.
TEST(ReportedFieldsTest, ProbesDifferInEveryField) {
    const std::vector<SentField> a = SentFields(CReportedFields::Probe(0));
    const std::vector<SentField> b = SentFields(CReportedFields::Probe(1));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NE(a[i].wire, b[i].wire) << qPrintable(a[i].where + " " + a[i].field);
}

TEST(ReportedFieldsTest, FieldsNoAnswerNamedAreSetApart) {
    LoggerConfig logger = Defaults();
    // The logger reports AIN12 and the name, nothing else; what it left out
    // is still at the retrieve's values and would look different.
    logger.Analog[11].Range = "1250";
    logger.System.Name = "Hut";
    logger.System.MeasInterval = 5;
    CReportedFields reported;
    reported.Feed("\r\na 12, M=0, U=0, G=2, R=0, P=1, O=0\r\nName Hut\r\nOK\r\n");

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
    EXPECT_EQ(c.notReported.size() + 7, SentFields(logger).size());
}

TEST(ReportedFieldsTest, AnEmptyReportedTextCountsAsReported) {
    CReportedFields reported;
    reported.Feed("EmailTo \r\nSmsNumber 2 \r\n");
    const std::vector<SentField> fields = SentFields(Defaults());
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString label = fields[i].where + " " + fields[i].field;
        EXPECT_EQ(reported.IsReported(i), label == "Modem EmailTo" || label == "SMS2 SmsNumber")
            << qPrintable(label);
    }
}

} // namespace
} // namespace corvina
