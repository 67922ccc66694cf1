#include "configcompare.h"
#include "configfields.h"
#include "configparser.h"
#include "configscript.h"

#include <QSet>

#include <gtest/gtest.h>

namespace corvina {
namespace {

LoggerConfig Defaults() {
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    return cfg;
}

// A key the writer puts on a line but the parser does not know would be
// lost on every load and every retrieve.
TEST(ConfigFieldsTest, ParserKnowsEveryKeyTheWriterWrites) {
    for (const ConfigLine& line : ConfigLines()) {
        if (line.shape != LineShape::Key && line.shape != LineShape::NumberedKey)
            continue;
        const QString key = QLatin1String(line.text);
        EXPECT_EQ(KeyFoundInLine((key + QStringLiteral(" 1 x")).toLatin1()), key);
    }
}

// Two fields of one name would make the comparison, the history and the
// masking mistake one for the other.
TEST(ConfigFieldsTest, EverySentFieldHasItsOwnName) {
    QSet<QString> names;
    for (const SentField& f : SentFields(Defaults())) {
        const QString name = FieldLabel({f.where, f.field});
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
    }
}

// A new PIN or password must not slip into logs and listings unmasked.
TEST(ConfigFieldsTest, EveryPinAndPasswordIsSecret) {
    int secrets = 0;
    for (const ConfigLine& line : ConfigLines()) {
        for (const ConfigField& field : line.fields) {
            const QString caption = QLatin1String(field.caption);
            const bool looksSecret = caption.contains(QLatin1String("PIN")) ||
                                     caption.contains(QLatin1String("Password"));
            EXPECT_EQ(field.secret, looksSecret) << line.text << " " << field.caption;
            secrets += field.secret ? 1 : 0;
        }
    }
    EXPECT_EQ(secrets, 4);
}

TEST(ConfigFieldsTest, FindsFieldsByTheirFormNames) {
    const struct {
        const char* where;
        const char* field;
        bool found;
        LineKind kind;
        FieldCodec codec;
    } kCases[] = {
        {"AIN12", "RANGE", true, LineKind::AnalogLong, FieldCodec::Range},
        {"AIN3", "VECT", true, LineKind::AnalogShort, FieldCodec::Flag},
        {"DIN2", "TYPE", true, LineKind::Digital, FieldCodec::DigitalType},
        {"EWS4", "TYPE", true, LineKind::Rule, FieldCodec::Text},
        {"P16", "A3", true, LineKind::Polynomial, FieldCodec::Coefficient},
        {"SMS2", "SmsNumber", true, LineKind::SmsNumber, FieldCodec::Text},
        {"Modem", "ModemMode", true, LineKind::Ftp, FieldCodec::ModemMode},
        {"Modem", "Password", true, LineKind::Password, FieldCodec::Text},
        {"System", "EWS", true, LineKind::EwsState, FieldCodec::Flag},
        // A where-name without its number, or a field of another place.
        {"AIN", "RANGE", false, {}, {}},
        {"AINx", "RANGE", false, {}, {}},
        {"System", "Password", false, {}, {}},
        {"Modem", "Ftp", false, {}, {}},
        {"OUT1", "RANGE", false, {}, {}},
    };
    for (const auto& c : kCases) {
        const ConfigLine* line = nullptr;
        const ConfigField* field = FindField(c.where, c.field, &line);
        ASSERT_EQ(field != nullptr, c.found) << c.where << " " << c.field;
        if (!field)
            continue;
        EXPECT_EQ(line->kind, c.kind) << c.where << " " << c.field;
        EXPECT_EQ(field->codec, c.codec) << c.where << " " << c.field;
    }
}

// Values a logger may send that the forms have no word for are shown as
// they came, never as another value.
TEST(ConfigFieldsTest, ShownTextOfWireValues) {
    const struct {
        FieldCodec codec;
        const char* wire;
        const char* shown;
    } kCases[] = {
        {FieldCodec::Range, "3", "625"},
        {FieldCodec::Range, "9", "9"},
        {FieldCodec::Range, "x", "x"},
        {FieldCodec::Range, "0", "0"},
        {FieldCodec::DigitalType, "C=1", "COUNT"},
        {FieldCodec::DigitalType, "T=1", "TIME"},
        {FieldCodec::DigitalType, "F=0", ""},
        {FieldCodec::DigitalType, "M=1", ""},
        {FieldCodec::DataFormat, "1", "CSV"},
        {FieldCodec::DataFormat, "2", "2"},
        {FieldCodec::ModemMode, "0", "EMAIL"},
        {FieldCodec::ModemMode, "1", "FTP"},
        {FieldCodec::Polarity, "1", "UNIP"},
        {FieldCodec::Polarity, "0", "BIP"},
        {FieldCodec::PolyRef, "4", "P4"},
        {FieldCodec::OutputRef, "0", "O0"},
        {FieldCodec::ComPort, "2", "COM2"},
        {FieldCodec::Integer, "-3", "-3"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(FieldShownText(c.codec, c.wire), QString(c.shown)) << c.wire;
}

// A line is asked for by kind number and channel: what names no line of the
// configuration gives no text rather than another line or a crash.
TEST(ConfigFieldsTest, LinesOutsideTheTablesAreEmpty) {
    const LoggerConfig cfg = Defaults();
    const struct {
        int kind;
        int channel;
        bool empty;
    } kCases[] = {
        {0, 0, true},
        {kLineKinds + 1, 1, true},
        {KindNumber(LineKind::AnalogLong), 0, true},
        {KindNumber(LineKind::AnalogLong), kAnalogInputs + 1, true},
        {KindNumber(LineKind::Output), kOutputChannels + 1, true},
        {KindNumber(LineKind::SmsNumber), kSmsNumbers + 1, true},
        // The table has room beyond the channels a file holds.
        {KindNumber(LineKind::Output), kOutputChannels, false},
        {KindNumber(LineKind::Internal), kInternalInputs, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(BuildScriptLine(cfg, c.kind, c.channel).isEmpty(), c.empty)
            << c.kind << " " << c.channel;
    // An analog line has the form of its channel, whichever analog kind asks.
    EXPECT_EQ(BuildScriptLine(cfg, LineKind::AnalogShort, 12),
              BuildScriptLine(cfg, LineKind::AnalogLong, 12));
    EXPECT_EQ(BuildScriptLine(cfg, LineKind::AnalogLong, 2),
              BuildScriptLine(cfg, LineKind::AnalogShort, 2));
}

} // namespace
} // namespace corvina
