/*
 * Describes every line of a logger configuration as constant data and converts field values
 * between LoggerConfig and text. kLines holds the lines in LineKind order: fixed commands, key
 * lines of one field, channel lines whose fields carry a letter, and the numbered SMS lines. Each
 * ConfigField pairs a caption and codec with a fresh default text and an accessor that points into
 * a LoggerConfig. FieldWireText encodes a field by its codec and FieldShownText maps wire text to
 * the shown form; FieldModelText and SetFieldModelText use a plain text form, which
 * ApplyFreshFieldValues writes from the defaults. LineOf, LineOfNumber and FindField look lines
 * and fields up.
 */
#include "configfields.h"

#include "cnumbers.h"
#include "fieldcodes.h"

#include <algorithm>

namespace corvina {

namespace {

// A member of one of the configuration's groups (System, Modem).
template <auto Group, auto Member> FieldValue Setting(const LoggerConfig& cfg, size_t) {
    // The index is ignored, as a group holds a single value per member.
    return &((cfg.*Group).*Member);
}

// A member of entry index of one of the configuration's tables.
template <auto Table, auto Member> FieldValue Entry(const LoggerConfig& cfg, size_t index) {
    // The index picks the table entry; the pointer is into cfg and stays valid only while cfg
    // lives.
    return &((cfg.*Table).at(index).*Member);
}

FieldValue SmsNumberEntry(const LoggerConfig& cfg, size_t index) {
    return &cfg.SmsNumber.at(index);
}

FieldValue ModemClock(const LoggerConfig& cfg, size_t) {
    // Yields the whole modem group because the clock spans two members, ModemOnTimeHour and
    // ModemOnTimeMinute, which the ClockTime codec and SetFieldModelText read together.
    return &cfg.Modem;
}

// fresh: the value of a new configuration (see ConfigField::fresh).
template <auto Member>
constexpr ConfigField SystemKey(const char* caption, FieldCodec codec, const char* fresh) {
    return {0, caption, codec, &Setting<&LoggerConfig::System, Member>, false, fresh};
}

template <auto Member>
constexpr ConfigField ModemKey(const char* caption, FieldCodec codec, const char* fresh,
                               bool secret = false) {
    return {0, caption, codec, &Setting<&LoggerConfig::Modem, Member>, secret, fresh};
}

// Marks the PIN and password fields through ConfigField's secret member.
constexpr bool kSecret = true;

using C = FieldCodec;
using L = LineKind;

// --- key lines: one field each ---------------------------------------------

constexpr ConfigField kName[] = {SystemKey<&SystemSettings::Name>("Name", C::Text, "")};
constexpr ConfigField kMeasInterval[] = {
    SystemKey<&SystemSettings::MeasInterval>("MeasInterval", C::Integer, "0")};
constexpr ConfigField kMeasDelay[] = {
    SystemKey<&SystemSettings::MeasDelay>("MeasDelay", C::Integer, "0")};
constexpr ConfigField kLogInterval[] = {
    SystemKey<&SystemSettings::LogInterval>("LogInterval", C::Integer, "0")};
constexpr ConfigField kRepInterval[] = {
    SystemKey<&SystemSettings::RepInterval>("RepInterval", C::Integer, "0")};
constexpr ConfigField kVref[] = {SystemKey<&SystemSettings::Vref>("Vref", C::Fixed3, "2500")};
constexpr ConfigField kSerial1[] = {
    SystemKey<&SystemSettings::Serial1>("Serial1", C::Text, "115200")};
constexpr ConfigField kSerial2[] = {
    SystemKey<&SystemSettings::Serial2>("Serial2", C::Text, "115200")};
constexpr ConfigField kDataFormat[] = {
    SystemKey<&SystemSettings::DataFormat>("DataFormat", C::DataFormat, "Default")};
constexpr ConfigField kRS485Address[] = {
    SystemKey<&SystemSettings::RS485Address>("RS485Address", C::Text, "")};
constexpr ConfigField kRS485[] = {SystemKey<&SystemSettings::RS485>("RS485", C::Flag, "0")};
// ApplyFreshFieldValues skips any field with a null fresh text, so it does not set this one; the
// same holds for the rule T bits and the SMS numbers.
constexpr ConfigField kEws[] = {SystemKey<&SystemSettings::EWS>("EWS", C::Flag, nullptr)};

constexpr ConfigField kModemInterval[] = {
    ModemKey<&ModemSettings::ModemInterval>("ModemInterval", C::Fixed3, "0")};
// Written out in full because its accessor is ModemClock rather than a Setting; its fresh text
// "0:0" is the hour:minute form that SetFieldModelText splits.
constexpr ConfigField kModemOnTime[] = {
    {0, "ModemOnTime", C::ClockTime, &ModemClock, false, "0:0"}};
constexpr ConfigField kModemOnDuration[] = {
    ModemKey<&ModemSettings::ModemOnDuration>("ModemOnDuration", C::Integer, "0")};
constexpr ConfigField kModemPIN[] = {
    ModemKey<&ModemSettings::ModemPIN>("ModemPIN", C::Text, "", kSecret)};
// The Blank codec sends two spaces whatever the member holds; its line is built with sent set to
// false.
constexpr ConfigField kModemNumber[] = {
    ModemKey<&ModemSettings::ModemNumber>("ModemNumber", C::Blank, "")};
constexpr ConfigField kAPN[] = {ModemKey<&ModemSettings::APN>("APN", C::Text, "")};
constexpr ConfigField kIP[] = {ModemKey<&ModemSettings::IP>("IP", C::Text, "")};
constexpr ConfigField kEmailFrom[] = {
    ModemKey<&ModemSettings::EmailFrom>("EmailFrom", C::Text, "")};
constexpr ConfigField kEmailTo[] = {ModemKey<&ModemSettings::EmailTo>("EmailTo", C::Text, "")};
constexpr ConfigField kUserName[] = {ModemKey<&ModemSettings::UserName>("UserName", C::Text, "")};
constexpr ConfigField kPassword[] = {
    ModemKey<&ModemSettings::Password>("Password", C::Text, "", kSecret)};
constexpr ConfigField kTimeServer[] = {
    ModemKey<&ModemSettings::TimeServer>("TimeServer", C::Text, "")};
constexpr ConfigField kTimeZone[] = {
    ModemKey<&ModemSettings::TimeZone>("TimeZone", C::Integer, "0")};
// The line kind is Ftp, but the field's caption is ModemMode, and the caption is what FindField
// matches.
constexpr ConfigField kFtp[] = {
    ModemKey<&ModemSettings::ModemMode>("ModemMode", C::ModemMode, "EMAIL")};
constexpr ConfigField kSmsCenter[] = {
    ModemKey<&ModemSettings::SmsCenter>("SmsCenter", C::Text, "")};
constexpr ConfigField kIPConnect[] = {
    ModemKey<&ModemSettings::IPConnect>("IPConnect", C::Text, "")};
constexpr ConfigField kIPConfig[] = {ModemKey<&ModemSettings::IPConfig>("IPConfig", C::Text, "")};
constexpr ConfigField kUserNameConfig[] = {
    ModemKey<&ModemSettings::UserNameConfig>("UserNameConfig", C::Text, "")};
constexpr ConfigField kPasswordConfig[] = {
    ModemKey<&ModemSettings::PasswordConfig>("PasswordConfig", C::Text, "", kSecret)};
constexpr ConfigField kUserNameApn[] = {
    ModemKey<&ModemSettings::UserNameApn>("UserNameApn", C::Text, "")};
constexpr ConfigField kPasswordApn[] = {
    ModemKey<&ModemSettings::PasswordApn>("PasswordApn", C::Text, "", kSecret)};

// --- channel lines -------------------------------------------------------------

template <auto Member>
constexpr ConfigField Analog(char letter, const char* caption, FieldCodec codec,
                             const char* fresh) {
    return {letter, caption, codec, &Entry<&LoggerConfig::Analog, Member>, false, fresh};
}

// AIN1-AIN8 and AIN9-AIN20 share these.
constexpr ConfigField kAnalogMeasure = Analog<&AnalogInput::Measure>('M', "MEASURE", C::Flag, "0");
constexpr ConfigField kAnalogPoly = Analog<&AnalogInput::Poly>('P', "POLY", C::PolyRef, "P1");
constexpr ConfigField kAnalogOutput =
    Analog<&AnalogInput::Output>('O', "OUTPUT", C::OutputRef, "O0");

// AIN1-AIN8 take VECT, while AIN9 and up take POLARITY, RANGE and RATIO in its place; see their
// two Channels lines in kLines.
constexpr ConfigField kAnalogShort[] = {
    kAnalogMeasure,
    Analog<&AnalogInput::Vect>('V', "VECT", C::Flag, "0"),
    kAnalogPoly,
    kAnalogOutput,
};

constexpr ConfigField kAnalogLong[] = {
    kAnalogMeasure,
    Analog<&AnalogInput::Polarity>('U', "POLARITY", C::Polarity, "BIP"),
    Analog<&AnalogInput::Range>('G', "RANGE", C::Range, "2500"),
    Analog<&AnalogInput::Ratio>('R', "RATIO", C::Flag, "0"),
    kAnalogPoly,
    kAnalogOutput,
};

template <auto Member>
constexpr ConfigField Digital(char letter, const char* caption, FieldCodec codec,
                              const char* fresh) {
    return {letter, caption, codec, &Entry<&LoggerConfig::Digital, Member>, false, fresh};
}

constexpr ConfigField kDigital[] = {
    Digital<&DigitalInput::Measure>('M', "MEASURE", C::Flag, "0"),
    Digital<&DigitalInput::Type>(0, "TYPE", C::DigitalType, "FREQ"),
    Digital<&DigitalInput::Poly>('P', "POLY", C::PolyRef, "P1"),
    Digital<&DigitalInput::Output>('O', "OUTPUT", C::OutputRef, "O0"),
};

template <auto Member>
constexpr ConfigField Internal(char letter, const char* caption, FieldCodec codec,
                               const char* fresh) {
    return {letter, caption, codec, &Entry<&LoggerConfig::Internal, Member>, false, fresh};
}

constexpr ConfigField kInternal[] = {
    Internal<&InternalInput::Input1>('B', "INPUT1", C::Text, "0"),
    Internal<&InternalInput::Input2>('C', "INPUT2", C::Text, "0"),
    Internal<&InternalInput::Poly>('P', "POLY", C::PolyRef, "P1"),
    Internal<&InternalInput::Output>('O', "OUTPUT", C::OutputRef, "O0"),
};

template <auto Member>
constexpr ConfigField Serial(char letter, const char* caption, FieldCodec codec,
                             const char* fresh) {
    return {letter, caption, codec, &Entry<&LoggerConfig::Serial, Member>, false, fresh};
}

constexpr ConfigField kSerial[] = {
    Serial<&SerialInput::Measure>('M', "MEASURE", C::Flag, "0"),
    Serial<&SerialInput::Com>('C', "COM", C::ComPort, "COM1"),
    Serial<&SerialInput::Brate>('S', "BRATE", C::Text, "115200"),
    Serial<&SerialInput::Bits>('B', "BITS", C::Text, "8"),
    Serial<&SerialInput::Parity>('P', "PARITY", C::Text, "None"),
    Serial<&SerialInput::Stopb>('T', "STOPB", C::Text, "1"),
    Serial<&SerialInput::Driver>('D', "DRIVER", C::Text, ""),
    Serial<&SerialInput::Address>('A', "ADDRESS", C::Text, ""),
};

template <auto Member>
constexpr ConfigField Output(char letter, const char* caption, FieldCodec codec,
                             const char* fresh) {
    return {letter, caption, codec, &Entry<&LoggerConfig::Outputs, Member>, false, fresh};
}

constexpr ConfigField kOutput[] = {
    Output<&OutputChannel::Input>('I', "INPUT", C::OutputInput, "0"),
    Output<&OutputChannel::Min>('N', "MIN", C::Flag, "0"),
    Output<&OutputChannel::Max>('X', "MAX", C::Flag, "0"),
    Output<&OutputChannel::Sdev>('S', "SDEV", C::Flag, "0"),
    Output<&OutputChannel::Vect>('V', "VECT", C::Flag, "0"),
    Output<&OutputChannel::Poly>('P', "POLY", C::PolyRef, "P1"),
    Output<&OutputChannel::Alias>('A', "ALIAS", C::Text, ""),
};

template <auto Member>
constexpr ConfigField Rule(char letter, const char* caption, FieldCodec codec, const char* fresh) {
    return {letter, caption, codec, &Entry<&LoggerConfig::Ews, Member>, false, fresh};
}

constexpr ConfigField kRule[] = {
    Rule<&EwsRule::Input>('I', "INPUT", C::Text, "0"),
    Rule<&EwsRule::Type>('T', "TYPE", C::Text, "NONE"),
    Rule<&EwsRule::LogInt>('L', "LOGINT", C::Text, ""),
    Rule<&EwsRule::ModemInt>('M', "MODEMINT", C::Text, ""),
    Rule<&EwsRule::Alarm>('A', "ALARM", C::Text, ""),
    Rule<&EwsRule::Units>('U', "UNITS", C::Text, ""),
    Rule<&EwsRule::T>('B', "T", C::NotificationBits, nullptr),
};

// Every coefficient of a new configuration is 0; ResetToDefaults makes P1
// the identity after the walk.
template <auto Member> constexpr ConfigField Coefficient(char letter, const char* caption) {
    return {letter, caption, C::Coefficient, &Entry<&LoggerConfig::Polys, Member>, false, "0"};
}

constexpr ConfigField kPolynomial[] = {
    Coefficient<&Polynomial::A0>('0', "A0"),
    Coefficient<&Polynomial::A1>('1', "A1"),
    Coefficient<&Polynomial::A2>('2', "A2"),
    Coefficient<&Polynomial::A3>('3', "A3"),
};

// One field serves every SMS number line; the index picks which entry of cfg.SmsNumber it points
// at.
constexpr ConfigField kSmsNumber[] = {{0, "SmsNumber", C::Text, &SmsNumberEntry, false, nullptr}};

// --- the lines ---------------------------------------------------------------------

constexpr ConfigLine Fixed(LineKind kind, const char* text) {
    // Fixed lines have no fields and an empty where text, so FindField never returns them.
    return {kind, LineShape::Fixed, text, "", "EWS"};
}

constexpr ConfigLine Key(LineKind kind, const char* key, const char* where,
                         std::span<const ConfigField> field, bool sent = true) {
    // Key lines use the key as both text and subject and have no channel range (first, last and
    // entries are 0).
    return {kind, LineShape::Key, key, where, key, 0, 0, 0, sent, field};
}

constexpr ConfigLine Channels(LineKind kind, const char* letter, const char* where,
                              const char* subject, int first, int last, int entries,
                              std::span<const ConfigField> fields) {
    // first and last bound the channel numbers a line covers; entries is the size of the whole
    // table, which ApplyFreshFieldValues walks in full even where last is smaller.
    return {kind, LineShape::Channel, letter, where, subject, first, last, entries, true, fields};
}

// Position is the kind number minus one, so this order must match LineKind's, and the three
// SaveConfig lines need distinct kinds. EWS is switched off by the first line and set from the
// configuration near the end, with a save before and after.
constexpr ConfigLine kLines[] = {
    Fixed(L::EwsOff, "EWS 0"),
    Fixed(L::SaveFirst, "SaveConfig"),
    Key(L::Name, "Name", "System", kName),
    Key(L::MeasInterval, "MeasInterval", "System", kMeasInterval),
    Key(L::MeasDelay, "MeasDelay", "System", kMeasDelay),
    Key(L::LogInterval, "LogInterval", "System", kLogInterval),
    Key(L::RepInterval, "RepInterval", "System", kRepInterval),
    Key(L::Vref, "Vref", "System", kVref, false),
    Key(L::Serial1, "Serial1", "System", kSerial1),
    Key(L::Serial2, "Serial2", "System", kSerial2),
    Key(L::DataFormat, "DataFormat", "System", kDataFormat),
    Key(L::RS485Address, "RS485Address", "System", kRS485Address),
    Key(L::RS485, "RS485", "System", kRS485),
    Key(L::ModemInterval, "ModemInterval", "Modem", kModemInterval),
    Key(L::ModemOnTime, "ModemOnTime", "Modem", kModemOnTime),
    Key(L::ModemOnDuration, "ModemOnDuration", "Modem", kModemOnDuration),
    Key(L::ModemPIN, "ModemPIN", "Modem", kModemPIN),
    Key(L::ModemNumber, "ModemNumber", "Modem", kModemNumber, false),
    Key(L::APN, "APN", "Modem", kAPN),
    Key(L::IP, "IP", "Modem", kIP),
    Key(L::EmailFrom, "EmailFrom", "Modem", kEmailFrom),
    Key(L::EmailTo, "EmailTo", "Modem", kEmailTo),
    Key(L::UserName, "UserName", "Modem", kUserName),
    Key(L::Password, "Password", "Modem", kPassword),
    Key(L::TimeServer, "TimeServer", "Modem", kTimeServer),
    Key(L::TimeZone, "TimeZone", "Modem", kTimeZone),
    Key(L::Ftp, "Ftp", "Modem", kFtp),
    Key(L::SmsCenter, "SmsCenter", "Modem", kSmsCenter),
    Key(L::IPConnect, "IPConnect", "Modem", kIPConnect),
    Key(L::IPConfig, "IPConfig", "Modem", kIPConfig),
    Key(L::UserNameConfig, "UserNameConfig", "Modem", kUserNameConfig),
    Key(L::PasswordConfig, "PasswordConfig", "Modem", kPasswordConfig),
    Key(L::UserNameApn, "UserNameApn", "Modem", kUserNameApn),
    Key(L::PasswordApn, "PasswordApn", "Modem", kPasswordApn),
    Channels(L::AnalogShort, "a", "AIN%1", "analog input AIN%1", 1, 8, kAnalogInputs, kAnalogShort),
    Channels(L::AnalogLong, "a", "AIN%1", "analog input AIN%1", 9, kAnalogInputs, kAnalogInputs,
             kAnalogLong),
    Channels(L::Digital, "d", "DIN%1", "digital input DIN%1", 1, kDigitalInputs, kDigitalInputs,
             kDigital),
    Channels(L::Internal, "i", "IIN%1", "internal input IIN%1", 1, kInternalInputsUsed,
             kInternalInputs, kInternal),
    Channels(L::Serial, "s", "SIN%1", "serial input SIN%1", 1, kSerialInputsUsed, kSerialInputs,
             kSerial),
    Channels(L::Output, "o", "OUT%1", "output channel OUT%1", 1, kOutputChannelsUsed,
             kOutputChannels, kOutput),
    Channels(L::Rule, "e", "EWS%1", "early-warning rule EWS%1", 1, kEwsRules, kEwsRules, kRule),
    Channels(L::Polynomial, "p", "P%1", "polynomial P%1", 1, kPolynomials, kPolynomials,
             kPolynomial),
    {L::SmsNumber, LineShape::NumberedKey, "SmsNumber", "SMS%1", "SMS number %1", 1, kSmsNumbers,
     kSmsNumbers, true, kSmsNumber},
    Fixed(L::SaveBeforeEws, "SaveConfig"),
    Key(L::EwsState, "EWS", "System", kEws),
    Fixed(L::SaveLast, "SaveConfig"),
};

// One line per kind, so LineOf can index directly.
static_assert(std::size(kLines) == kLineKinds);

// Checked at compile time: a reordered kLines or LineKind fails the build rather than sending
// LineOf to the wrong line.
constexpr bool InKindOrder() {
    for (size_t i = 0; i < std::size(kLines); ++i) {
        if (KindNumber(kLines[i].kind) != int(i) + 1)
            return false;
    }
    return true;
}
static_assert(InKindOrder(), "kLines is indexed by kind");

QString FlagText(Flag flag) {
    // Any value other than 1 sends "0".
    return flag == 1 ? QStringLiteral("1") : QStringLiteral("0");
}

QString Text(const FieldValue& value) {
    // std::get throws std::bad_variant_access when the member is not a QString, which happens only
    // if a field pairs a text codec with a member of another type.
    return *std::get<const QString*>(value);
}

// uint32_t members go out as signed, so 4294967295 gives "-1"; uint8_t is widened so it prints as
// a number, not a character. Other types give an empty text.
QString IntegerText(const FieldValue& value) {
    if (const auto* v = std::get_if<const int32_t*>(&value))
        return QString::number(**v);
    if (const auto* v = std::get_if<const uint32_t*>(&value))
        return QString::number(int32_t(**v));
    if (const auto* v = std::get_if<const uint8_t*>(&value))
        return QString::number(unsigned(**v));
    return {};
}

// Analog, digital and internal input names carry the sensor or alias after
// "_"; only the letter and channel number travel. Serial value names travel whole.
QString OutputInputText(const QString& input) {
    if (input.startsWith(QLatin1Char('S')))
        return input;
    const qsizetype underscore = input.indexOf(QLatin1Char('_'));
    // Keeps the text before the first underscore; a name without an underscore goes out whole.
    return underscore < 0 ? input : input.left(underscore);
}

QString NotificationBitsText(const std::array<Flag, kSmsNumbers>& flags) {
    QString bits;
    // Highest SMS number first: the last character is SMS1's flag, so with only SMS1 set the text
    // ends in "1" and every other character is "0".
    for (int k = kSmsNumbers; k >= 1; --k)
        bits += FlagText(flags[size_t(k - 1)]);
    return bits;
}

QString DigitalTypeText(const QString& type) {
    const DigitalTypeCode* code = DigitalTypeOf(type);
    // A known type sends its letter and "=1"; an unknown type sends "F=0".
    return code ? QLatin1Char(code->letter) + QStringLiteral("=1") : QStringLiteral("F=0");
}

QString Where(const char* pattern, int channel) {
    const QString where = QLatin1String(pattern);
    // Patterns without %1, such as "System", are returned as they are.
    return where.contains(QLatin1String("%1")) ? where.arg(channel) : where;
}

} // namespace

std::span<const ConfigLine> ConfigLines() {
    return kLines;
}

const ConfigLine& LineOf(LineKind kind) {
    // Kind numbers start at 1, hence the minus one.
    return kLines[size_t(KindNumber(kind) - 1)];
}

const ConfigLine* LineOfNumber(int kind) {
    // Unlike LineOf, this takes a plain number, so it checks 1..kLineKinds and gives nullptr
    // outside that range.
    return kind >= 1 && kind <= kLineKinds ? &kLines[size_t(kind - 1)] : nullptr;
}

QString FieldWireText(const ConfigField& field, const LoggerConfig& cfg, size_t index) {
    // Each codec reads one variant alternative with std::get, so the codec and the member's type
    // must agree, or std::bad_variant_access is thrown.
    const FieldValue value = field.value(cfg, index);
    switch (field.codec) {
    case C::Text:
        return Text(value);
    case C::Flag:
        return FlagText(*std::get<const int32_t*>(value));
    case C::Integer:
        return IntegerText(value);
    case C::Fixed3:
        return QString::fromLatin1(FormatFixed(double(*std::get<const float*>(value)), 3));
    case C::Coefficient:
        return QString::fromLatin1(FormatG7(double(*std::get<const float*>(value))));
    case C::PolyRef:
    case C::OutputRef:
    case C::ComPort:
        // The reference without its letter(s): "P3" -> "3", "COM2" -> "2".
        return Text(value).mid(field.codec == C::ComPort ? 3 : 1);
    case C::Range:
        // A range text that AnalogRangeCode does not know sends code 1.
        return QString::number(AnalogRangeCode(Text(value)).value_or(1));
    case C::Polarity:
        // Only "UNIP" sends 1; "BIP" and any other text send 0.
        return Text(value) == QLatin1String("UNIP") ? QStringLiteral("1") : QStringLiteral("0");
    case C::DigitalType:
        return DigitalTypeText(Text(value));
    case C::OutputInput:
        return OutputInputText(Text(value));
    case C::NotificationBits:
        return NotificationBitsText(*std::get<const std::array<Flag, kSmsNumbers>*>(value));
    case C::DataFormat: {
        const QString format = Text(value);
        // Default and CSV go as 0 and 1; any other format text goes as it is.
        if (format == QLatin1String("Default"))
            return QStringLiteral("0");
        if (format == QLatin1String("CSV"))
            return QStringLiteral("1");
        return format;
    }
    case C::ModemMode:
        // Only "EMAIL" sends 0; every other mode sends 1.
        return Text(value) == QLatin1String("EMAIL") ? QStringLiteral("0") : QStringLiteral("1");
    case C::ClockTime: {
        const ModemSettings& modem = *std::get<const ModemSettings*>(value);
        // Hour and minute are not padded, so 7:05 goes as "7:5:00".
        return QStringLiteral("%1:%2:00")
            .arg(int32_t(modem.ModemOnTimeHour))
            .arg(int32_t(modem.ModemOnTimeMinute));
    }
    case C::Blank:
        return QStringLiteral("  ");
    }
    // Reached only for a codec value outside the enumerators above.
    return {};
}

QString FieldModelText(const ConfigField& field, const LoggerConfig& cfg, size_t index) {
    // Chooses by the member's type, not by the codec: it covers the same alternatives as
    // FieldWireText but in the model's own form, where uint32_t prints unsigned and the clock is
    // "hour:minute" with no seconds.
    const FieldValue value = field.value(cfg, index);
    if (const auto* v = std::get_if<const QString*>(&value))
        return **v;
    if (const auto* v = std::get_if<const int32_t*>(&value))
        return QString::number(**v);
    if (const auto* v = std::get_if<const uint32_t*>(&value))
        return QString::number(**v);
    if (const auto* v = std::get_if<const uint8_t*>(&value))
        return QString::number(unsigned(**v));
    if (const auto* v = std::get_if<const float*>(&value))
        return QString::fromLatin1(FormatG7(double(**v)));
    if (const auto* v = std::get_if<const ModemSettings*>(&value))
        return QStringLiteral("%1:%2").arg((*v)->ModemOnTimeHour).arg((*v)->ModemOnTimeMinute);
    if (const auto* v = std::get_if<const std::array<Flag, kSmsNumbers>*>(&value))
        return NotificationBitsText(**v);
    return {};
}

namespace {

template <typename Number>
void SetNumber(const ConfigField& field, LoggerConfig& cfg, size_t index, Number number) {
    // Writes only when FieldMember gives a member of type Number for this field, so
    // SetFieldModelText can try each number type in turn.
    if (Number* member = FieldMember<Number>(field, cfg, index))
        *member = number;
}

// Sets a field from its text as FieldModelText writes it; a field of flags
// is left as it is.
void SetFieldModelText(const ConfigField& field, LoggerConfig& cfg, size_t index,
                       const QString& text) {
    // Text members take the text as it is, and the clock splits "h:m" at the colon. Otherwise all
    // four number types are tried and at most the one whose type the member has writes, e.g.
    // "2500" into Vref's float; a flag array matches none and stays as it was.
    if (QString* member = FieldMember<QString>(field, cfg, index)) {
        *member = text;
    } else if (ModemSettings* clock = FieldMember<ModemSettings>(field, cfg, index)) {
        clock->ModemOnTimeHour = text.section(QLatin1Char(':'), 0, 0).toUInt();
        clock->ModemOnTimeMinute = text.section(QLatin1Char(':'), 1, 1).toUInt();
    } else {
        // Text that does not read as a number gives 0 from toInt, toUInt and toFloat.
        SetNumber(field, cfg, index, int32_t(text.toInt()));
        SetNumber(field, cfg, index, uint32_t(text.toUInt()));
        SetNumber(field, cfg, index, uint8_t(text.toUInt()));
        SetNumber(field, cfg, index, text.toFloat());
    }
}

} // namespace

void ApplyFreshFieldValues(LoggerConfig& cfg) {
    // Key lines have entries 0, so std::max runs their field once with index 0, which Setting
    // ignores. Channel lines fill every table entry, so the AIN fields shared by both analog lines
    // are written twice with the same text. Fixed lines have no fields.
    for (const ConfigLine& line : kLines) {
        for (const ConfigField& field : line.fields) {
            if (!field.fresh)
                continue;
            const QString fresh = QLatin1String(field.fresh);
            for (int i = 0; i < std::max(line.entries, 1); ++i)
                SetFieldModelText(field, cfg, size_t(i), fresh);
        }
    }
}

QString FieldShownText(FieldCodec codec, const QString& wire) {
    // Undoes FieldWireText's encoding for the codecs that change the text: "3" shows as "P3" for
    // PolyRef and "2" as "COM2" for ComPort.
    switch (codec) {
    case C::PolyRef:
        return QLatin1Char('P') + wire;
    case C::OutputRef:
        return QLatin1Char('O') + wire;
    case C::ComPort:
        return QStringLiteral("COM") + wire;
    case C::Range: {
        bool ok = false;
        const int code = wire.toInt(&ok);
        // A code that AnalogRangeOfCode does not know, or a wire text that is not a number, is
        // shown as it came.
        return ok ? AnalogRangeOfCode(code).value_or(wire) : wire;
    }
    case C::Polarity:
        return wire == QLatin1String("1") ? QStringLiteral("UNIP") : QStringLiteral("BIP");
    case C::DigitalType: {
        // Only a three-character "X=1" with a known letter maps to a type; "F=0" and anything else
        // show as empty.
        const DigitalTypeCode* code = wire.size() == 3 && wire.endsWith(QLatin1String("=1"))
                                          ? DigitalTypeOfLetter(wire[0])
                                          : nullptr;
        return code ? QString::fromLatin1(code->type) : QString();
    }
    case C::DataFormat:
        if (wire == QLatin1String("0"))
            return QStringLiteral("Default");
        if (wire == QLatin1String("1"))
            return QStringLiteral("CSV");
        return wire;
    case C::ModemMode:
        // Any wire text other than "0" shows as FTP.
        return wire == QLatin1String("0") ? QStringLiteral("EMAIL") : QStringLiteral("FTP");
    default:
        return wire;
    }
}

QString LineWhere(const ConfigLine& line, int channel) {
    return Where(line.where, channel);
}

QString LineSubject(const ConfigLine& line, int channel) {
    return Where(line.subject, channel);
}

const ConfigField* FindField(const QString& where, const QString& field, const ConfigLine** found) {
    // Channel patterns match by prefix plus a whole number: "AIN3" matches "AIN%1" because "AIN"
    // is followed by "3", while "AIN" alone or "AIN3x" does not. Key lines need where to equal
    // "System" or "Modem".
    for (const ConfigLine& line : kLines) {
        const QString pattern = QLatin1String(line.where);
        const qsizetype at = pattern.indexOf(QLatin1String("%1"));
        if (at < 0 ? where != pattern : !where.startsWith(pattern.left(at)))
            continue;
        if (at >= 0) {
            bool number = false;
            where.mid(at).toInt(&number);
            if (!number)
                continue;
        }
        // Lines are tried in kLines order and the first with the caption wins. For "AIN12",
        // "MEASURE" returns the AIN1-AIN8 line, since channel numbers are not checked against
        // first and last, while "RANGE" returns the AIN9-and-up line even for "AIN3".
        for (const ConfigField& f : line.fields) {
            if (field == QLatin1String(f.caption)) {
                if (found)
                    *found = &line;
                return &f;
            }
        }
    }
    // found is written only on a match.
    return nullptr;
}

} // namespace corvina
