#include "configcompare.h"

#include "secretfields.h"

#include "configscript.h"
#include "reportedfields.h"

namespace corvina {

namespace {

// How a wire value is shown.
enum class Shown { AsIs, PolyRef, OutputRef, Range, Polarity, DigitalType, ComPort };

struct ChannelField {
    const char* marker; // text in front of the value, ", " included; ", " alone
                        // for the digital type, whose letter varies
    const char* caption;
    Shown shown = Shown::AsIs;
};

QString ShownValue(Shown how, const QString& wire) {
    switch (how) {
    case Shown::AsIs:
        return wire;
    case Shown::PolyRef:
        return QLatin1Char('P') + wire;
    case Shown::OutputRef:
        return QLatin1Char('O') + wire;
    case Shown::Range: {
        static const char* const kRanges[] = {"2500", "1250", "625", "312",
                                              "156",  "78",   "39",  "19"};
        const int code = wire.toInt();
        return code >= 1 && code <= 8 ? QString::fromLatin1(kRanges[code - 1]) : wire;
    }
    case Shown::Polarity:
        return wire == QLatin1String("1") ? QStringLiteral("UNIP") : QStringLiteral("BIP");
    case Shown::DigitalType:
        if (wire == QLatin1String("F=1"))
            return QStringLiteral("FREQ");
        if (wire == QLatin1String("C=1"))
            return QStringLiteral("COUNT");
        if (wire == QLatin1String("T=1"))
            return QStringLiteral("TIME");
        return QString();
    case Shown::ComPort:
        return QStringLiteral("COM") + wire;
    }
    return wire;
}

const ChannelField kAnalogShort[] = {{", M=", "MEASURE"},
                                     {", V=", "VECT"},
                                     {", P=", "POLY", Shown::PolyRef},
                                     {", O=", "OUTPUT", Shown::OutputRef}};
const ChannelField kAnalogLong[] = {{", M=", "MEASURE"},
                                    {", U=", "POLARITY", Shown::Polarity},
                                    {", G=", "RANGE", Shown::Range},
                                    {", R=", "RATIO"},
                                    {", P=", "POLY", Shown::PolyRef},
                                    {", O=", "OUTPUT", Shown::OutputRef}};
const ChannelField kDigital[] = {{", M=", "MEASURE"},
                                 {", ", "TYPE", Shown::DigitalType},
                                 {", P=", "POLY", Shown::PolyRef},
                                 {", O=", "OUTPUT", Shown::OutputRef}};
const ChannelField kInternal[] = {{", B=", "INPUT1"},
                                  {", C=", "INPUT2"},
                                  {", P=", "POLY", Shown::PolyRef},
                                  {", O=", "OUTPUT", Shown::OutputRef}};
const ChannelField kSerial[] = {{", M=", "MEASURE"}, {", C=", "COM", Shown::ComPort},
                                {", S=", "BRATE"},   {", B=", "BITS"},
                                {", P=", "PARITY"},  {", T=", "STOPB"},
                                {", D=", "DRIVER"},  {", A=", "ADDRESS"}};
const ChannelField kOutput[] = {{", I=", "INPUT"}, {", N=", "MIN"},
                                {", X=", "MAX"},   {", S=", "SDEV"},
                                {", V=", "VECT"},  {", P=", "POLY", Shown::PolyRef},
                                {", A=", "ALIAS"}};
// The B field (notification flags) is split into T1-T16 below.
const ChannelField kRule[] = {{", I=", "INPUT"},    {", T=", "TYPE"},  {", L=", "LOGINT"},
                              {", M=", "MODEMINT"}, {", A=", "ALARM"}, {", U=", "UNITS"},
                              {", B=", "B"}};
const ChannelField kPolynomial[] = {{", 0=", "A0"}, {", 1=", "A1"}, {", 2=", "A2"}, {", 3=", "A3"}};

// Cuts a channel line into its values: each marker is looked for, in order,
// after the previous one. The same line always cuts the same way, so equal
// lines give equal values and different lines differ in at least one value.
template <size_t N>
std::array<QString, N> CutChannelLine(const QString& line, const ChannelField (&fields)[N]) {
    std::array<qsizetype, N> starts{};
    std::array<qsizetype, N> markerAt{};
    qsizetype pos = 0;
    for (size_t f = 0; f < N; ++f) {
        const QLatin1String marker(fields[f].marker);
        const qsizetype at = pos <= line.size() ? line.indexOf(marker, pos) : -1;
        markerAt[f] = at < 0 ? line.size() : at;
        starts[f] = at < 0 ? line.size() : at + marker.size();
        pos = starts[f];
    }
    std::array<QString, N> values;
    for (size_t f = 0; f < N; ++f) {
        const qsizetype end = f + 1 < N ? markerAt[f + 1] : line.size();
        values[f] = line.mid(starts[f], std::max<qsizetype>(0, end - starts[f]));
    }
    return values;
}

template <size_t N>
void AddChannel(std::vector<SentField>& out, const QString& where, const QString& line,
                const ChannelField (&fields)[N]) {
    const std::array<QString, N> values = CutChannelLine(line, fields);
    for (size_t f = 0; f < N; ++f) {
        const QString caption = QLatin1String(fields[f].caption);
        if (caption == QLatin1String("B")) {
            // 16 characters, T16 first (NotificationBits writes exactly 16).
            const QString& bits = values[f];
            for (int k = 1; k <= kSmsNumbers; ++k) {
                const qsizetype at = kSmsNumbers - k;
                const QString bit = at < bits.size() ? QString(bits[at]) : QString();
                out.push_back({where, QStringLiteral("T%1").arg(k), bit, bit});
            }
            continue;
        }
        out.push_back({where, caption, values[f], ShownValue(fields[f].shown, values[f])});
    }
}

QString KeyOf(const QString& line) {
    return line.left(line.indexOf(QLatin1Char(' ')));
}

// Key lines: System up to RS485, Modem from ModemInterval on.
void AddKeyLine(std::vector<SentField>& out, const LoggerConfig& cfg, int kind) {
    const QString line = BuildScriptLine(cfg, kind);
    const QString key = KeyOf(line);
    const QString wire = line.mid(key.size() + 1);
    const QString where = kind <= 13 ? QStringLiteral("System") : QStringLiteral("Modem");
    if (kind == 11) {
        const QString shown = wire == QLatin1String("0")   ? QStringLiteral("Default")
                              : wire == QLatin1String("1") ? QStringLiteral("CSV")
                                                           : wire;
        out.push_back({where, key, wire, shown});
    } else if (kind == 27) {
        const QString shown =
            wire == QLatin1String("0") ? QStringLiteral("EMAIL") : QStringLiteral("FTP");
        out.push_back({where, QStringLiteral("ModemMode"), wire, shown});
    } else {
        out.push_back({where, key, wire, wire});
    }
}

} // namespace

std::vector<SentField> SentFields(const LoggerConfig& cfg) {
    std::vector<SentField> out;
    out.reserve(700);
    for (const ScriptLineRef& ref : ConfigScriptLayout()) {
        const int kind = ref.kind;
        const int ch = ref.channel;
        // Kinds 1, 2, 44 and 46 are fixed texts; Vref (8) and the modem's
        // number (18) are never sent.
        if (kind == 1 || kind == 2 || kind == 8 || kind == 18 || kind == 44 || kind == 46)
            continue;
        if (kind >= 3 && kind <= 34) {
            AddKeyLine(out, cfg, kind);
            continue;
        }
        if (kind == 45) {
            const QString wire = cfg.System.EWS == 1 ? QStringLiteral("1") : QStringLiteral("0");
            out.push_back({QStringLiteral("System"), QStringLiteral("EWS"), wire, wire});
            continue;
        }
        const QString line = BuildScriptLine(cfg, kind, ch);
        switch (kind) {
        case 35:
            AddChannel(out, QStringLiteral("AIN%1").arg(ch), line, kAnalogShort);
            break;
        case 36:
            AddChannel(out, QStringLiteral("AIN%1").arg(ch), line, kAnalogLong);
            break;
        case 37:
            AddChannel(out, QStringLiteral("DIN%1").arg(ch), line, kDigital);
            break;
        case 38:
            AddChannel(out, QStringLiteral("IIN%1").arg(ch), line, kInternal);
            break;
        case 39:
            AddChannel(out, QStringLiteral("SIN%1").arg(ch), line, kSerial);
            break;
        case 40:
            AddChannel(out, QStringLiteral("OUT%1").arg(ch), line, kOutput);
            break;
        case 41:
            AddChannel(out, QStringLiteral("EWS%1").arg(ch), line, kRule);
            break;
        case 42:
            AddChannel(out, QStringLiteral("P%1").arg(ch), line, kPolynomial);
            break;
        case 43: {
            // "SmsNumber 3 " and the number.
            const QString number = cfg.SmsNumber.at(size_t(ch - 1));
            out.push_back(
                {QStringLiteral("SMS%1").arg(ch), QStringLiteral("SmsNumber"), number, number});
            break;
        }
        }
    }
    return out;
}

ConfigComparison CompareConfigs(const LoggerConfig& first, const LoggerConfig& second,
                                const CReportedFields* secondReported) {
    ConfigComparison result;
    const std::vector<SentField> a = SentFields(first);
    const std::vector<SentField> b = SentFields(second);
    const bool reportedKnown = secondReported && secondReported->Recorded();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (reportedKnown && !secondReported->IsReported(i)) {
            result.notReported.push_back({a[i].where, a[i].field});
            continue;
        }
        if (a[i].wire != b[i].wire)
            result.differences.push_back({a[i].where, a[i].field, a[i].shown, b[i].shown});
    }
    return result;
}

FieldDifference MaskedDifference(const FieldDifference& d) {
    if (!IsSecretField(d.field))
        return d;
    const QString mask = QString::fromUtf8(kSecretMaskUtf8);
    return {d.where, d.field, mask, mask};
}

QString DifferenceLine(const FieldDifference& shown, bool showSecrets) {
    const FieldDifference d = showSecrets ? shown : MaskedDifference(shown);
    return QStringLiteral("%1 %2: \"%3\" -> \"%4\"").arg(d.where, d.field, d.first, d.second);
}

QString FieldLabel(const FieldName& f) {
    return f.where + QLatin1Char(' ') + f.field;
}

} // namespace corvina
