#include "configparser.h"

#include "cnumbers.h"
#include "configfields.h"
#include "fieldcodes.h"

#include <QString>

#include <variant>

namespace corvina {

namespace {

// Keeps the characters 0x1F-0x7F of a segment; everything else (tabs, LF,
// 8-bit characters) goes.
QString FilterSegment(QByteArrayView segment) {
    QString text;
    text.reserve(segment.size());
    for (const char byte : segment) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (ByteKeptByParser(c))
            text.append(QChar(c));
    }
    return text;
}

void TrimLeft(QString& text) {
    qsizetype n = 0;
    while (n < text.size() && text[n] == QLatin1Char(' '))
        ++n;
    text.remove(0, n);
}

// Removes the longest run of trailing characters that all belong to set.
void TrimRight(QString& text, QStringView set) {
    qsizetype end = text.size();
    while (end > 0 && set.contains(text[end - 1]))
        --end;
    text.truncate(end);
}

// Cuts the text before the first separator, and the separator, off the
// front of text and returns it. Without a separator the part is empty and
// text stays as it is.
QString TakeBefore(QString& text, QChar separator) {
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return {};
    QString part = text.left(at);
    text.remove(0, at + 1);
    return part;
}

Flag ZeroOrOne(const QString& value) {
    return value == QLatin1String("0") ? 0 : 1;
}

QString Prefixed(char letter, const QString& value) {
    return QLatin1Char(letter) + value;
}

// Tells the sink, if there is one, which field of a line a store set from
// its value alone.
class Namer {
public:
    // line is nullptr for a key the configuration's lines do not carry.
    Namer(const NamedFieldSink* sink, const ConfigLine* line, int channel)
        : m_Sink(line ? sink : nullptr), m_Line(line), m_Channel(channel) {
        // An analog line has the form of its channel number.
        if (m_Sink && line->kind == LineKind::AnalogShort && channel > line->lastChannel)
            m_Line = &LineOf(LineKind::AnalogLong);
    }

    // The field of a channel line's letter, or a key line's only field.
    void operator()(QChar letter = QChar()) const {
        if (const ConfigField* field = Find(letter))
            Tell(QLatin1String(field->caption));
    }
    // One notification flag, 1-16, of the field of letter.
    void Flag(QChar letter, qsizetype number) const {
        if (const ConfigField* field = Find(letter))
            Tell(QLatin1String(field->caption) + QString::number(number));
    }

private:
    const ConfigField* Find(QChar letter) const {
        if (!m_Sink)
            return nullptr;
        for (const ConfigField& field : m_Line->fields) {
            if (m_Line->shape != LineShape::Channel || letter == QLatin1Char(field.letter))
                return &field;
            // The digital type is named by the letter of the type.
            if (field.letter == 0 && field.codec == FieldCodec::DigitalType &&
                DigitalTypeOfLetter(letter))
                return &field;
        }
        return nullptr;
    }
    void Tell(const QString& field) const { (*m_Sink)(LineWhere(*m_Line, m_Channel), field); }

    const NamedFieldSink* m_Sink;
    const ConfigLine* m_Line;
    int m_Channel;
};

// --- channel lines ---------------------------------------------------------

// The field of a channel line that letter names, as the field table has it.
// An analog line takes the letters of both analog kinds, whatever its channel.
const ConfigField* ChannelField(LineKind kind, QChar letter) {
    auto find = [letter](LineKind in) -> const ConfigField* {
        for (const ConfigField& field : LineOf(in).fields) {
            if (field.letter != 0 && letter == QLatin1Char(field.letter))
                return &field;
        }
        return nullptr;
    };
    const ConfigField* field = find(kind);
    if (!field && kind == LineKind::AnalogShort)
        field = find(LineKind::AnalogLong);
    return field;
}

// "A" on an analog or digital line names its sensor, on an internal line its
// alias: answers carry them, files do not.
QString* SensorOrAlias(LoggerConfig& cfg, LineKind kind, size_t index, QChar letter) {
    if (letter != QLatin1Char('A'))
        return nullptr;
    switch (kind) {
    case LineKind::AnalogShort:
        return &cfg.Analog[index].Sensor;
    case LineKind::Digital:
        return &cfg.Digital[index].Sensor;
    case LineKind::Internal:
        return &cfg.Internal[index].Alias;
    default:
        return nullptr;
    }
}

// Stores one field of a channel line into entry index by its codec. Letters
// no field has are ignored.
void ChannelFieldValue(LoggerConfig& cfg, LineKind kind, size_t index, QChar key,
                       const QString& value, const Namer& named) {
    // On a digital line the type's letter set to 1 selects it; set to
    // anything else it changes nothing.
    if (kind == LineKind::Digital) {
        if (const DigitalTypeCode* type = DigitalTypeOfLetter(key)) {
            if (value == QLatin1String("1")) {
                cfg.Digital[index].Type = QString::fromLatin1(type->type);
                named(key);
            }
            return;
        }
    }
    if (QString* text = SensorOrAlias(cfg, kind, index, key)) {
        *text = value;
        return;
    }
    const ConfigField* field = ChannelField(kind, key);
    if (!field)
        return;
    QString* text = FieldMember<QString>(*field, cfg, index);
    switch (field->codec) {
    case FieldCodec::Flag:
        *FieldMember<Flag>(*field, cfg, index) = ZeroOrOne(value);
        break;
    case FieldCodec::Coefficient:
        *FieldMember<float>(*field, cfg, index) = LeadingFloat(value);
        break;
    case FieldCodec::PolyRef:
        *text = Prefixed('P', value);
        break;
    case FieldCodec::OutputRef:
        *text = Prefixed('O', value);
        break;
    case FieldCodec::ComPort:
        *text = QStringLiteral("COM") + value;
        break;
    case FieldCodec::Range: {
        // A code outside the table leaves the range as it was.
        const int64_t code = LeadingInteger(value);
        if (code < 1 || code > kAnalogRangeCodes)
            return;
        *text = *AnalogRangeOfCode(int(code));
        break;
    }
    case FieldCodec::Polarity:
        *text = value == QLatin1String("0") ? QStringLiteral("BIP") : QStringLiteral("UNIP");
        break;
    case FieldCodec::NotificationBits: {
        // The first character is T16, the sixteenth T1.
        auto& flags = *FieldMember<std::array<Flag, kSmsNumbers>>(*field, cfg, index);
        for (qsizetype k = 1; k <= kSmsNumbers && k <= value.size(); ++k) {
            Flag& flag = flags[size_t(kSmsNumbers - k)];
            if (value[k - 1] == QLatin1Char('1'))
                flag = 1;
            else if (value[k - 1] == QLatin1Char('0'))
                flag = 0;
            else
                continue;
            named.Flag(key, kSmsNumbers - k + 1);
        }
        return;
    }
    default: // texts, which take the value as it stands
        if (!text)
            return;
        *text = value;
        break;
    }
    named(key);
}

// Runs the field loop over a channel line of kind held in `work` and stores
// each field into entry (channel number - 1) of its table. Leaves `work`
// holding the line's last field, which the caller goes on testing. Fields are
// cut at "," and the rest is trimmed on the left; the first field carries the
// number. True when that number names an entry of the table.
bool ParseChannelLine(QString& work, LoggerConfig& cfg, LineKind kind, const NamedFieldSink* sink) {
    const int64_t entries = LineOf(kind).entries;
    int64_t index = -1;
    qsizetype pos = 0; // start of the fields not yet handled
    for (bool first = true;; first = false) {
        const QStringView rest = QStringView(work).sliced(pos);
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        const QStringView token = comma < 0 ? rest : rest.first(comma);
        if (comma >= 0) {
            pos += comma + 1;
            while (pos < work.size() && work[pos] == QLatin1Char(' '))
                ++pos;
        }
        if (!token.isEmpty()) {
            const QChar key = token[0];
            QStringView value = token.sliced(1);
            while (!value.isEmpty() &&
                   (value.front() == QLatin1Char(' ') || value.front() == QLatin1Char('=')))
                value = value.sliced(1);
            if (first)
                index = LeadingInteger(value) - 1;
            else if (index >= 0 && index < entries)
                ChannelFieldValue(cfg, kind, size_t(index), key, value.toString(),
                                  Namer(sink, &LineOf(kind), int(index + 1)));
        }
        if (comma < 0)
            break;
    }
    work.remove(0, pos);
    return index >= 0 && index < entries;
}

// --- key lines ---------------------------------------------------------------

void SetModelFromSerialNumber(LoggerConfig& cfg, const QString& sn) {
    static const char* const kModels[] = {"Tessar",    "Ondrake", "Ferrule", "Gallant", "Jessamy",
                                          "Kettering", "Lorimer", "Merrow",  "Nuthatch"};
    const QString code = sn.left(6).right(2);
    for (int i = 0; i < int(std::size(kModels)); ++i) {
        if (code == QStringLiteral("0%1").arg(i + 1)) {
            cfg.System.DeviceModel = QString::fromLatin1(kModels[i]);
            return;
        }
    }
}

QString Mapped(const QString& value,
               std::initializer_list<std::pair<const char*, const char*>> map) {
    for (const auto& [from, to] : map) {
        if (value == QLatin1String(from))
            return QString::fromLatin1(to);
    }
    return value;
}

// Keys a logger's answers carry that no line of a file has.
enum class AnswerKey { SN, DisplaySize, SystemOnTime, Version, Time, Date };

// A key the parser looks for: a key line of the field table, or an answer's own.
using SearchedKey = std::variant<LineKind, AnswerKey>;

using L = LineKind;

// The order keys are looked for in a line: a line's key is the first of this
// list that the line contains anywhere, followed by a blank. A key that
// contains another comes first; files and loggers rely on the rest of the
// order as well, so a new key goes at the end.
constexpr SearchedKey kSearchOrder[] = {
    AnswerKey::SN,
    L::UserName,
    L::Name,
    L::MeasInterval,
    L::MeasDelay,
    L::LogInterval,
    L::RepInterval,
    L::Vref,
    L::Serial1,
    L::Serial2,
    L::DataFormat,
    L::RS485Address,
    L::RS485,
    AnswerKey::DisplaySize,
    L::ModemInterval,
    L::ModemOnTime,
    L::ModemOnDuration,
    L::ModemPIN,
    L::ModemNumber,
    L::APN,
    L::IP,
    L::Password,
    L::EmailFrom,
    L::EmailTo,
    L::TimeServer,
    L::TimeZone,
    L::Ftp,
    AnswerKey::SystemOnTime,
    AnswerKey::Version,
    AnswerKey::Time,
    AnswerKey::Date,
    L::EwsState,
    L::SmsCenter,
    L::SmsNumber,
    L::IPConnect,
    L::IPConfig,
    L::UserNameConfig,
    L::PasswordConfig,
    L::UserNameApn,
    L::PasswordApn,
};

const char* AnswerKeyText(AnswerKey key) {
    switch (key) {
    case AnswerKey::SN:
        return "SN";
    case AnswerKey::DisplaySize:
        return "DisplaySize";
    case AnswerKey::SystemOnTime:
        return "SystemOnTime";
    case AnswerKey::Version:
        return "Version";
    case AnswerKey::Time:
        return "Time";
    case AnswerKey::Date:
        return "Date";
    }
    return "";
}

QLatin1String KeyText(const SearchedKey& key) {
    if (const LineKind* kind = std::get_if<LineKind>(&key))
        return QLatin1String(LineOf(*kind).text);
    return QLatin1String(AnswerKeyText(std::get<AnswerKey>(key)));
}

// The first key of the search order that the line holds, followed by a
// blank; nullptr when it holds none.
const SearchedKey* FindKey(const QString& work) {
    for (const SearchedKey& key : kSearchOrder) {
        if (work.contains(KeyText(key) + QLatin1Char(' ')))
            return &key;
    }
    return nullptr;
}

// Stores the value of an answer's own key.
void ApplyAnswerKey(LoggerConfig& cfg, AnswerKey key, QString value) {
    SystemSettings& sys = cfg.System;
    switch (key) {
    case AnswerKey::SN:
        sys.SN = value;
        SetModelFromSerialNumber(cfg, value);
        break;
    case AnswerKey::DisplaySize:
        sys.DisplaySize = Mapped(
            value, {{"1", "Small (6 lines)"}, {"2", "Medium (3 lines)"}, {"3", "Large (1 line)"}});
        break;
    case AnswerKey::Time:
        sys.TimeHour = TakeBefore(value, QLatin1Char(':'));
        sys.TimeMinute = TakeBefore(value, QLatin1Char(':'));
        sys.TimeSecond = value;
        break;
    case AnswerKey::Date:
        sys.DateDay = TakeBefore(value, QLatin1Char('.'));
        sys.DateMonth = TakeBefore(value, QLatin1Char('.'));
        sys.DateYear = value;
        break;
    case AnswerKey::SystemOnTime:
    case AnswerKey::Version:
        break; // handled before the key is cut off
    }
}

// Stores the value of a key line of the field table. Returns the channel of
// the field the value alone set: 0 for a key's only field, the number for an
// SMS number, -1 when the value was not one the key takes. A field held as a
// text takes the value as it stands unless its key has a rule of its own.
int ApplyKey(LoggerConfig& cfg, LineKind kind, QString value) {
    SystemSettings& sys = cfg.System;
    ModemSettings& modem = cfg.Modem;
    switch (kind) {
    case L::MeasInterval:
        TrimRight(value, u" sec");
        sys.MeasInterval = LeadingInt32(value);
        break;
    case L::MeasDelay:
        TrimRight(value, u" sec");
        sys.MeasDelay = uint8_t(LeadingInteger(value) & 0xFF);
        break;
    case L::LogInterval:
        TrimRight(value, u" sec");
        sys.LogInterval = LeadingInt32(value);
        break;
    case L::RepInterval:
        TrimRight(value, u" sec");
        sys.RepInterval = LeadingInt32(value);
        break;
    case L::Vref:
        TrimRight(value, u" mV");
        sys.Vref = LeadingFloat(value);
        break;
    case L::Serial1:
        TrimRight(value, u" bps");
        sys.Serial1 = value;
        break;
    case L::Serial2:
        TrimRight(value, u" bps");
        sys.Serial2 = value;
        break;
    case L::DataFormat:
        sys.DataFormat = Mapped(value, {{"0", "Default"}, {"1", "CSV"}});
        break;
    case L::RS485:
        sys.RS485 = ZeroOrOne(value);
        break;
    case L::ModemInterval:
        TrimRight(value, u" hr");
        modem.ModemInterval = LeadingFloat(value);
        break;
    case L::ModemOnTime:
        modem.ModemOnTimeHour = uint32_t(LeadingInt32(TakeBefore(value, QLatin1Char(':'))));
        modem.ModemOnTimeMinute = uint32_t(LeadingInt32(TakeBefore(value, QLatin1Char(':'))));
        break;
    case L::ModemOnDuration:
        TrimRight(value, u" min");
        modem.ModemOnDuration = uint32_t(LeadingInt32(value));
        break;
    case L::TimeZone:
        modem.TimeZone = LeadingInt32(value);
        break;
    case L::Ftp:
        if (value == QLatin1String("0"))
            modem.ModemMode = QStringLiteral("EMAIL");
        else if (value == QLatin1String("1"))
            modem.ModemMode = QStringLiteral("FTP");
        else
            return -1;
        break;
    case L::EwsState:
        if (value == QLatin1String("1"))
            sys.EWS = 1;
        else if (value == QLatin1String("0"))
            sys.EWS = 0;
        else
            return -1;
        break;
    case L::SmsNumber: {
        const int64_t n = LeadingInteger(value);
        value.remove(0, n > 9 ? 2 : 1);
        TrimLeft(value);
        if (n < 1 || n > kSmsNumbers)
            return -1;
        cfg.SmsNumber[size_t(n - 1)] = value;
        return int(n);
    }
    default: {
        const ConfigLine& line = LineOf(kind);
        QString* text =
            line.fields.empty() ? nullptr : FieldMember<QString>(line.fields[0], cfg, 0);
        if (!text)
            return -1;
        *text = value;
        break;
    }
    }
    return 0;
}

// True when the line holds a key the parser knows.
bool ParseKeyLine(LoggerConfig& cfg, QString& work, const NamedFieldSink* sink) {
    const SearchedKey* key = FindKey(work);
    if (!key)
        return false;
    const QLatin1String text = KeyText(*key);
    const AnswerKey* answer = std::get_if<AnswerKey>(key);
    if (answer && *answer == AnswerKey::SystemOnTime)
        return true;
    if (answer && *answer == AnswerKey::Version) {
        work.remove(0, work.indexOf(QLatin1String("Version")));
        TrimLeft(work);
        cfg.System.Version = work;
        return true;
    }
    // The key is cut from the start of the line, wherever it was found.
    work.remove(0, text.size());
    TrimLeft(work);
    if (answer) {
        ApplyAnswerKey(cfg, *answer, work);
        return true;
    }
    const LineKind kind = std::get<LineKind>(*key);
    const int named = ApplyKey(cfg, kind, work);
    if (sink && named >= 0)
        Namer(sink, &LineOf(kind), named)();
    return true;
}

// True when the line names something of the configuration.
bool ParseSegment(LoggerConfig& cfg, QByteArrayView segment, const NamedFieldSink* sink) {
    QString work = FilterSegment(segment);
    // The channel kinds are tried in the table's order, each on what the one
    // before left of the line (its last field), and a line may also hold a
    // key after them; files rely on both.
    bool known = false;
    for (const ConfigLine& line : ConfigLines()) {
        if (line.shape != LineShape::Channel || line.kind == LineKind::AnalogLong)
            continue; // AIN9-AIN20 are read as analog lines of the first kind
        if (!work.startsWith(QLatin1String(line.text)))
            continue;
        const bool named = ParseChannelLine(work, cfg, line.kind, sink);
        // A polynomial line is never a key line.
        if (line.kind == LineKind::Polynomial)
            return named || known;
        known |= named;
    }
    return ParseKeyLine(cfg, work, sink) || known;
}

} // namespace

bool ByteKeptByParser(unsigned char c) {
    return c >= 0x1F && c <= 0x7F;
}

QString KeyFoundInLine(QByteArrayView line) {
    const SearchedKey* key = FindKey(FilterSegment(line));
    return key ? QString(KeyText(*key)) : QString();
}

int ParseConfigScript(LoggerConfig& cfg, QByteArrayView text) {
    return ParseConfigScript(cfg, text, nullptr);
}

int ParseConfigScript(LoggerConfig& cfg, QByteArrayView text, const NamedFieldSink* named) {
    // The text ends at its first zero byte.
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text = text.first(zero);
    int known = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype cr = text.indexOf('\r', start);
        if (cr < 0)
            return known; // text after the last CR is never examined
        known += ParseSegment(cfg, text.sliced(start, cr - start), named) ? 1 : 0;
        start = cr + 1;
    }
}

} // namespace corvina
