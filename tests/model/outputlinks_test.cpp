/*
 * Tests how choosing an output's source or polynomial rewrites the Output and Poly links kept on
 * the analog, digital and internal input records. It also tests the helpers that list the offered
 * sources, render their texts, find the first unused polynomial and look up a source's sensor in a
 * catalogue. A fixture seeds one output fed by three inputs, plus two bystanders on other outputs,
 * and each case checks that only the intended records change. The output record itself is never
 * written by these functions; the form stores it.
 */
#include "outputlinks.h"

#include "sensorcatalogue.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvina {
namespace {

using K = OutputSourceKind;

// Joins an input's output and polynomial names, for example "O2/P7", so a whole link is compared
// in one expectation.
template <class Input> QString Link(const Input& in) {
    return in.Output + u'/' + in.Poly;
}

// OUT2 is fed by AIN4, DIN2 and IIN7; AIN6 feeds OUT3 and AIN7 OUT20, which
// no rule for OUT2 may touch.
class OutputLinksTest : public testing::Test {
protected:
    // Starting from defaults, every input not fed here reads "O0/P1". Indices are zero-based, so
    // Analog[3] is AIN4 and Internal[6] is IIN7.
    void SetUp() override {
        ResetToDefaults(cfg_);
        Feed(cfg_.Analog[3], "O2", "P7");
        Feed(cfg_.Digital[1], "O2", "P7");
        Feed(cfg_.Internal[6], "O2", "P9");
        Feed(cfg_.Analog[5], "O3", "P4");
        Feed(cfg_.Analog[6], "O20", "P6");
    }

    template <class Input> static void Feed(Input& in, const char* output, const char* poly) {
        in.Output = QString::fromLatin1(output);
        in.Poly = QString::fromLatin1(poly);
    }

    // OUT20's link "O20" begins with "O2", so a rule for OUT2 that matched only the start of the
    // text would show up here.
    void ExpectOthersUntouched() const {
        EXPECT_EQ(Link(cfg_.Analog[5]), "O3/P4");
        EXPECT_EQ(Link(cfg_.Analog[6]), "O20/P6");
    }

    LoggerConfig cfg_;
};

// Output index 1 is OUT2. Traced from the table: choosing a digital source frees AIN4, DIN2 and
// IIN7 to "O0/P5", the row's polynomial; an internal source keeps IIN7's own P9; a serial value
// frees nothing at all.
TEST_F(OutputLinksTest, ChoosingASourceFreesTheOldInputsAndLinksTheNew) {
    const struct {
        const char* what;
        OutputSource source;
        // AIN4, DIN2, IIN7 afterwards, and the chosen input ("" for none).
        const char* ain4;
        const char* din2;
        const char* iin7;
        const char* linked;
    } kCases[] = {
        {"none frees them with P1", {K::None, 0, {}}, "O0/P1", "O0/P1", "O0/P1", ""},
        {"analog frees them with P1", {K::Analog, 1, "WS"}, "O0/P1", "O0/P1", "O0/P1", "O2/P5"},
        {"digital frees them with the row's polynomial",
         {K::Digital, 1, {}},
         "O0/P5",
         "O0/P5",
         "O0/P5",
         "O2/P5"},
        {"internal keeps the internal inputs' polynomial",
         {K::Internal, 3, "VPOWER"},
         "O0/P5",
         "O0/P5",
         "O0/P9",
         "O2/P5"},
        {"a serial value carries no link", {K::Serial, 1, "T"}, "O2/P7", "O2/P7", "O2/P9", ""},
        {"the input that fed it already stays linked, with the row's polynomial",
         {K::Analog, 4, {}},
         "O2/P5",
         "O0/P1",
         "O0/P1",
         "O2/P5"},
        {"the last internal entry", {K::Internal, 32, {}}, "O0/P5", "O0/P5", "O0/P9", "O2/P5"},
        {"a channel beyond the table frees but links nothing",
         {K::Analog, 21, {}},
         "O0/P1",
         "O0/P1",
         "O0/P1",
         ""},
        {"channel 0 links nothing", {K::Digital, 0, {}}, "O0/P5", "O0/P5", "O0/P5", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // All cases run in one test body, so the fixture is rebuilt per case; without it each case
        // would start from the links the previous one left.
        SetUp();
        const LoggerConfig before = cfg_;
        LinkOutputSource(cfg_, 1, c.source, QStringLiteral("P5"));
        // Channels are one-based; channel 0 makes n wrap to the largest size_t, which is why the
        // cases below guard before indexing.
        const size_t n = size_t(c.source.channel - 1);
        switch (c.source.kind) {
        case K::Analog:
            // Channel 0 and channel 21, which lies past the analog table, have no row to read.
            // AIN4 (n == 3) is skipped because the ain4 column already covers it.
            if (c.source.channel >= 1 && n < cfg_.Analog.size() && n != 3)
                EXPECT_EQ(Link(cfg_.Analog[n]), c.linked);
            break;
        case K::Digital:
            if (c.source.channel >= 1)
                EXPECT_EQ(Link(cfg_.Digital[n]), c.linked);
            break;
        case K::Internal:
            EXPECT_EQ(Link(cfg_.Internal[n]), c.linked);
            break;
        case K::None:
        case K::Serial:
            break;
        }
        EXPECT_EQ(Link(cfg_.Analog[3]), c.ain4);
        EXPECT_EQ(Link(cfg_.Digital[1]), c.din2);
        EXPECT_EQ(Link(cfg_.Internal[6]), c.iin7);
        // No other input record changed.
        auto others = [&](const auto& got, const auto& was, K kind, size_t named) {
            for (size_t i = 0; i < got.size(); ++i)
                if (i != named && !(c.source.kind == kind && i == n))
                    EXPECT_EQ(Link(got[i]), Link(was[i])) << i;
        };
        others(cfg_.Analog, before.Analog, K::Analog, 3);
        others(cfg_.Digital, before.Digital, K::Digital, 1);
        others(cfg_.Internal, before.Internal, K::Internal, 6);
        // The output record itself is the form's to store.
        EXPECT_EQ(cfg_.Outputs[1].Input, "0");
        EXPECT_EQ(cfg_.Outputs[1].Poly, "P1");
    }
}

// Every input whose link names O2 gets the new polynomial, whatever its kind; the output record's
// own Poly stays "P1".
TEST_F(OutputLinksTest, ChoosingAPolynomialReachesEveryInputOfThatOutputOnly) {
    SetOutputPolynomial(cfg_, 1, QStringLiteral("P16"));
    EXPECT_EQ(Link(cfg_.Analog[3]), "O2/P16");
    EXPECT_EQ(Link(cfg_.Digital[1]), "O2/P16");
    EXPECT_EQ(Link(cfg_.Internal[6]), "O2/P16");
    ExpectOthersUntouched();
    EXPECT_EQ(cfg_.Outputs[1].Poly, "P1");

    // Index 19 is OUT20: only AIN7 changes, and OUT2's inputs keep P16.
    SetOutputPolynomial(cfg_, 19, QStringLiteral("P2"));
    EXPECT_EQ(Link(cfg_.Analog[6]), "O20/P2");
    EXPECT_EQ(Link(cfg_.Analog[3]), "O2/P16");
}

// A row is free when all four coefficients compare equal to zero; the result is a zero-based
// index. Defaults give 1 (P2); a 1e-30 coefficient keeps row 4 in use, so row 9 wins; -0.0 == 0
// holds, but NaN == 0 never does, so a NaN row is in use.
TEST(OutputLinks, FirstFreePolynomial) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    LoggerConfig defaults;
    ResetToDefaults(defaults);
    auto rows = [](std::initializer_list<std::pair<int, Polynomial>> set) {
        std::array<Polynomial, kPolynomials> polys;
        // Every row starts as {1, 0, 0, 0}, never free, so only rows the case sets can be.
        polys.fill(Polynomial{1, 0, 0, 0});
        for (const auto& [p, poly] : set)
            polys[size_t(p)] = poly;
        return polys;
    };
    const struct {
        const char* what;
        std::array<Polynomial, kPolynomials> polys;
        std::optional<int> free;
    } kCases[] = {
        {"new document: P1 is x, P2 is free", defaults.Polys, 1},
        {"every coefficient counts", rows({{4, {0, 0, 0, 1e-30f}}, {9, {0, 0, 0, 0}}}), 9},
        {"a negative zero is zero", rows({{3, {-0.0f, 0, -0.0f, 0}}}), 3},
        {"a coefficient not known is in use", rows({{2, {0, nan, 0, 0}}, {7, {}}}), 7},
        {"the last row", rows({{15, {}}}), 15},
        {"none free", rows({}), std::nullopt},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(FirstFreePolynomial(c.polys), c.free) << c.what;
}

TEST(OutputLinks, SourcesInListOrderAndTheirTexts) {
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    cfg.Analog[2].Measure = 1;
    cfg.Analog[2].Sensor = QStringLiteral("WS");
    cfg.Analog[4].Measure = 1; // AIN5 is not offered
    cfg.Analog[9].Measure = 1;
    cfg.Digital[0].Measure = 1;
    cfg.Digital[0].Sensor = QStringLiteral("RAIN");
    cfg.Internal[12].Alias.clear();
    cfg.Drivers[1] = {1, 1, QStringLiteral("THP")};
    cfg.Drivers[2] = {2, 0, QStringLiteral("T")};
    cfg.Drivers[3] = {3, 0, QString()};
    cfg.Serial[1].Driver = QStringLiteral("THP");

    const std::vector<OutputSource> sources = OutputSources(cfg);
    // One "none", AIN3 and AIN10 (AIN5 is measured but not offered), DIN1, internal entries 1 to
    // 16, and two values from SIN2, whose driver is THP.
    ASSERT_EQ(sources.size(), size_t(1 + 2 + 1 + 16 + 2));
    const struct {
        size_t at;
        OutputSource source;
        const char* text;
    } kCases[] = {
        {0, {K::None, 0, {}}, "0"},
        {1, {K::Analog, 3, "WS"}, "A3_WS"},
        {2, {K::Analog, 10, {}}, "A10"},
        {3, {K::Digital, 1, "RAIN"}, "D1_RAIN"},
        {4, {K::Internal, 1, "V3V"}, "I1_V3V"},
        {16, {K::Internal, 13, {}}, "I13"},
        {19, {K::Internal, 16, "SENOK"}, "I16_SENOK"},
        {20, {K::Serial, 2, "T"}, "S2_T"},
        {21, {K::Serial, 2, {}}, "S2_"}, // a value's text always has its bar
    };
    // A name is appended after an underscore; an unnamed analog or internal source drops the
    // underscore, while a serial value keeps it ("S2_").
    for (const auto& c : kCases) {
        EXPECT_EQ(sources[c.at], c.source) << c.text;
        EXPECT_EQ(OutputSourceText(sources[c.at]), c.text);
    }
    QStringList texts;
    for (const OutputSource& s : sources)
        texts << OutputSourceText(s);
    // The item list must match the source list in order, so a position in one picks the same
    // source in the other.
    EXPECT_EQ(OutputInputItems(cfg), texts);
}

// Only an analog or digital source's sensor brings a polynomial.
TEST(OutputLinks, SourceSensor) {
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    QBuffer catalogue;
    catalogue.setData("WS;analog;bipolar;2500mV;no;yes;0;0.1;0;0;1,2,3\n"
                      "RAIN;digital;count;0;0.2;0;0;1\n");
    ASSERT_TRUE(catalogue.open(QIODevice::ReadOnly));
    // The catalogue holds WS as an analog sensor and RAIN as a digital one, read from the
    // semicolon-separated lines above.
    BuildSensorCatalogue(cfg, catalogue);
    const struct {
        OutputSource source;
        const char* sensor; // nullptr: none
    } kCases[] = {
        {{K::Analog, 1, "WS"}, "WS"},
        {{K::Digital, 2, "RAIN"}, "RAIN"},
        // Found by name alone, as the catalogue's names are unique.
        {{K::Analog, 1, "RAIN"}, "RAIN"},
        {{K::Analog, 1, "ws"}, nullptr},
        {{K::Analog, 1, "GONE"}, nullptr},
        {{K::Analog, 1, {}}, nullptr},
        {{K::Internal, 1, "WS"}, nullptr},
        {{K::Serial, 1, "WS"}, nullptr},
        {{K::None, 0, "WS"}, nullptr},
    };
    for (const auto& c : kCases) {
        // Only analog and digital kinds are looked up, by exact, case-sensitive name; the kind
        // need not match the sensor's, as AIN1 with "RAIN" shows.
        const SensorDef* found = SourceSensor(cfg, c.source);
        const QString what = OutputSourceText(c.source);
        if (!c.sensor) {
            EXPECT_EQ(found, nullptr) << what.toStdString();
            continue;
        }
        ASSERT_NE(found, nullptr) << what.toStdString();
        EXPECT_EQ(found->Name, c.sensor) << what.toStdString();
    }
}

} // namespace
} // namespace corvina
