/*
 * Builds everything the simulated logger sends, all from a LoggerConfig the caller passes in.
 * SimQueryFromLine turns an exact command line into a query. SimAnswerLines then composes that
 * query's answer. Lines that a configuration file also holds come from BuildScriptLine, and the
 * logger-only keys are formatted here. SimFactoryConfig layers a serial number, a version and the
 * driver list over the new-document defaults. SimLiveRow and SimLiveColumnCount must agree on
 * which output columns exist, since one writes the values the other counts. No state is kept
 * between calls.
 */
#include "simanswers.h"

#include "configscript.h"

#include <cmath>

namespace corvina {

namespace {

// Logger texts are 8-bit; a character without an 8-bit form cannot reach a
// logger, so it shows up as '?' like a terminal would print it.
QByteArray Narrow(const QString& text) {
    // The script encoding is tried first. When it cannot represent the text, Latin-1 conversion is
    // used instead.
    if (std::optional<QByteArray> bytes = EncodeScriptText(text))
        return *bytes;
    return text.toLatin1();
}

// Every answer line ends in CR LF, including the last; the closing "OK" is added by the caller.
void AddLine(QByteArray& out, const QByteArray& line) {
    out += line;
    out += "\r\n";
}

void AddLine(QByteArray& out, const QString& line) {
    AddLine(out, Narrow(line));
}

void AddScriptLine(QByteArray& out, const LoggerConfig& cfg, int kind, int channel = 0) {
    AddLine(out, BuildScriptLine(cfg, kind, channel));
}

// A channel line as the file has it, followed by the name the logger keeps for
// the channel, which a file never carries.
void AddNamedChannelLine(QByteArray& out, const LoggerConfig& cfg, int kind, int channel,
                         const QString& name) {
    // The sensor or alias name is appended as ", A=" plus the name, after the file-format fields.
    AddLine(out, BuildScriptLine(cfg, kind, channel) + QStringLiteral(", A=") + name);
}

// Maps the display size descriptions to the digit the logger reports, for example "Medium (3
// lines)" to "2". Any other text, such as an already numeric "2", passes through unchanged.
QString DisplaySizeCode(const QString& text) {
    if (text == QLatin1String("Small (6 lines)"))
        return QStringLiteral("1");
    if (text == QLatin1String("Medium (3 lines)"))
        return QStringLiteral("2");
    if (text == QLatin1String("Large (1 line)"))
        return QStringLiteral("3");
    return text;
}

// "2.41" becomes "Version 2.41", and "Version 2.41" is kept as is, so either form of the stored
// version yields one prefix.
QString VersionLine(const QString& version) {
    if (version.startsWith(QLatin1String("Version")))
        return version;
    return QStringLiteral("Version ") + version;
}

// Hours are not wrapped at 24 and grow past two digits. For example, 90061 s gives 25:01:01.
QString Duration(qint64 seconds) {
    return QString::asprintf("%02lld:%02lld:%02lld", seconds / 3600, (seconds / 60) % 60,
                             seconds % 60);
}

} // namespace

// Matches the whole line exactly and case-sensitively. "config1?" or "Config1? " with a trailing
// blank are not queries and yield nullopt.
std::optional<SimQuery> SimQueryFromLine(QByteArrayView line) {
    static const struct {
        const char* text;
        SimQuery query;
    } kQueries[] = {
        {"?", SimQuery::Identity},       {"SerialDriver?", SimQuery::SerialDrivers},
        {"Config1?", SimQuery::Config1}, {"Config2?", SimQuery::Config2},
        {"Config3?", SimQuery::Config3}, {"Config4?", SimQuery::Config4},
        {"Config5?", SimQuery::Config5}, {"EarlyWarning?", SimQuery::EarlyWarning},
        {"Modem?", SimQuery::Modem},     {"System?", SimQuery::System},
    };
    for (const auto& q : kQueries) {
        if (line == QByteArrayView(q.text))
            return q.query;
    }
    return std::nullopt;
}

QByteArray SimAnswerLines(const LoggerConfig& cfg, SimQuery query, const QDateTime& clock,
                          qint64 upSeconds) {
    const SystemSettings& sys = cfg.System;
    const ModemSettings& modem = cfg.Modem;
    QByteArray out;
    switch (query) {
    case SimQuery::Identity:
        AddLine(out, QStringLiteral("SN ") + sys.SN);
        AddLine(out, VersionLine(sys.Version));
        AddLine(out, QStringLiteral("Date ") + clock.toString(QStringLiteral("dd.MM.yyyy")));
        AddLine(out, QStringLiteral("Time ") + clock.toString(QStringLiteral("hh:mm:ss")));
        break;
    case SimQuery::SerialDrivers:
        // The list ends with an entry of Id 0 so that a reader which keeps
        // entries of an earlier, longer list still sees where this one ends.
        for (const SerialDriver& d : cfg.Drivers) {
            // An entry of Id 0 ends the list early, so entries stored after it are never reported.
            if (d.Id == 0)
                break;
            AddLine(out, QStringLiteral("%1,%2,%3").arg(d.Id).arg(d.Kind).arg(d.Name));
        }
        AddLine(out, QByteArray("0,0,END"));
        break;
    case SimQuery::Config1:
        AddScriptLine(out, cfg, 3);
        AddLine(out, QString::asprintf("MeasInterval %d sec", int(sys.MeasInterval)));
        AddLine(out, QString::asprintf("MeasDelay %u sec", unsigned(sys.MeasDelay)));
        AddLine(out, QString::asprintf("LogInterval %d sec", int(sys.LogInterval)));
        AddLine(out, QString::asprintf("RepInterval %d sec", int(sys.RepInterval)));
        AddLine(out, QString::asprintf("Vref %4.3f mV", double(sys.Vref)));
        // Channels 1 to 8 use one line kind and channels above 8 another.
        for (int ch = 1; ch <= kAnalogInputs; ++ch)
            AddNamedChannelLine(out, cfg, ch <= 8 ? 35 : 36, ch, cfg.Analog[ch - 1].Sensor);
        break;
    case SimQuery::Config2:
        for (int ch = 1; ch <= kDigitalInputs; ++ch)
            AddNamedChannelLine(out, cfg, 37, ch, cfg.Digital[ch - 1].Sensor);
        break;
    case SimQuery::Config3:
        for (int ch = 1; ch <= kInternalInputsUsed; ++ch)
            AddNamedChannelLine(out, cfg, 38, ch, cfg.Internal[ch - 1].Alias);
        break;
    case SimQuery::Config4:
        AddLine(out, QStringLiteral("Serial1 %1 bps").arg(sys.Serial1));
        AddLine(out, QStringLiteral("Serial2 %1 bps").arg(sys.Serial2));
        AddScriptLine(out, cfg, 13);
        AddScriptLine(out, cfg, 12);
        for (int ch = 1; ch <= kSerialInputsUsed; ++ch)
            AddScriptLine(out, cfg, 39, ch);
        break;
    case SimQuery::Config5:
        for (int ch = 1; ch <= kOutputChannelsUsed; ++ch)
            AddScriptLine(out, cfg, 40, ch);
        for (int p = 1; p <= kPolynomials; ++p)
            AddScriptLine(out, cfg, 42, p);
        break;
    case SimQuery::EarlyWarning:
        // Any EWS value other than 1 is reported as 0.
        AddLine(out, QStringLiteral("EWS %1").arg(sys.EWS == 1 ? 1 : 0));
        for (int r = 1; r <= kEwsRules; ++r)
            AddScriptLine(out, cfg, 41, r);
        AddScriptLine(out, cfg, 28);
        for (int n = 1; n <= kSmsNumbers; ++n)
            AddScriptLine(out, cfg, 43, n);
        break;
    case SimQuery::Modem:
        // Three decimals are always printed, so an interval of 1.5 gives "ModemInterval 1.500 hr".
        AddLine(out, QString::asprintf("ModemInterval %1.3f hr", double(modem.ModemInterval)));
        // Hour and minute are zero-padded and seconds are always 00, so 7 and 5 give "07:05:00".
        AddLine(out, QString::asprintf("ModemOnTime %02u:%02u:00", unsigned(modem.ModemOnTimeHour),
                                       unsigned(modem.ModemOnTimeMinute)));
        AddLine(out, QString::asprintf("ModemOnDuration %u min", unsigned(modem.ModemOnDuration)));
        AddScriptLine(out, cfg, 17);
        AddLine(out, QStringLiteral("ModemNumber ") + modem.ModemNumber);
        for (int kind = 19; kind <= 27; ++kind)
            AddScriptLine(out, cfg, kind);
        for (int kind = 29; kind <= 34; ++kind)
            AddScriptLine(out, cfg, kind);
        break;
    case SimQuery::System:
        AddLine(out, QStringLiteral("Date ") + clock.toString(QStringLiteral("dd.MM.yyyy")));
        AddLine(out, QStringLiteral("Time ") + clock.toString(QStringLiteral("hh:mm:ss")));
        AddScriptLine(out, cfg, 11);
        AddLine(out, QStringLiteral("DisplaySize ") + DisplaySizeCode(sys.DisplaySize));
        AddLine(out, QStringLiteral("SystemOnTime ") + Duration(upSeconds));
        break;
    }
    return out;
}

void SimSetFactoryDrivers(LoggerConfig& cfg) {
    static const SerialDriver kDrivers[] = {
        {1, 1, QStringLiteral("NONE")},         {10, 1, QStringLiteral("SDI12")},
        {11, 0, QStringLiteral("Temperature")}, {12, 0, QStringLiteral("Humidity")},
        {13, 0, QStringLiteral("Pressure")},    {20, 1, QStringLiteral("MODBUS")},
        {21, 0, QStringLiteral("Register1")},   {22, 0, QStringLiteral("Register2")},
        {30, 1, QStringLiteral("NMEA")},        {31, 0, QStringLiteral("WindSpeed")},
        {32, 0, QStringLiteral("WindDir")},     {40, 1, QStringLiteral("LEVEL")},
        {41, 0, QStringLiteral("Level")},       {42, 0, QStringLiteral("WaterTemp")},
    };
    // Clears the whole list first so that no entry of an earlier list survives past the factory
    // entries. The 14 entries are then copied to the front, so Drivers must hold at least 14.
    cfg.Drivers.fill(SerialDriver{});
    int n = 0;
    for (const SerialDriver& d : kDrivers)
        cfg.Drivers[n++] = d;
}

// Starts from the new-document defaults, then overrides only the serial number, the version, EWS
// and the driver list.
LoggerConfig SimFactoryConfig() {
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    cfg.System.SN = QStringLiteral("12340612");
    cfg.System.Version = QStringLiteral("Version 2.41");
    cfg.System.EWS = 0;
    SimSetFactoryDrivers(cfg);
    return cfg;
}

int SimLiveColumnCount(const LoggerConfig& cfg) {
    int n = 0;
    for (int k = 0; k < kOutputChannelsUsed; ++k) {
        const OutputChannel& o = cfg.Outputs[k];
        // One column for a used input (Input not "0"), plus one each for Min, Max and Sdev when
        // they equal 1. For example, Input "3" with Min 1, Max 0 and Sdev 1 gives 3 columns.
        n += (o.Input != QLatin1String("0")) + (o.Min == 1) + (o.Max == 1) + (o.Sdev == 1);
    }
    return n;
}

namespace {

// A number in [-1, 1] that looks random but is the same for the same sample
// and channel.
double Scatter(qint64 sample, int channel) {
    quint64 x = quint64(sample) * 0x9e3779b97f4a7c15ull + quint64(channel) * 0xbf58476d1ce4e5b9ull;
    x ^= x >> 31;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 29;
    // x % 2001 lies in 0..2000, so the result runs from -1.000 to 1.000 in steps of 0.001.
    return double(x % 2001) / 1000.0 - 1.0;
}

} // namespace

QByteArray SimLiveRow(const LoggerConfig& cfg, const QDateTime& when, qint64 sample, double noise) {
    // DataFormat must be exactly "CSV" for commas; any other value separates fields with a blank.
    const char sep = cfg.System.DataFormat == QLatin1String("CSV") ? ',' : ' ';
    QByteArray row = when.toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
    row += sep;
    row += when.toString(QStringLiteral("hh:mm:ss")).toLatin1();
    for (int k = 0; k < kOutputChannelsUsed; ++k) {
        const OutputChannel& o = cfg.Outputs[k];
        // A slow wave per channel, so a running table visibly changes.
        const double value =
            10.0 * (k + 1) + 5.0 * std::sin(0.3 * double(sample) + k) + noise * Scatter(sample, k);
        const auto add = [&](double v) {
            row += sep;
            row += QByteArray::number(v, 'f', 2);
        };
        // These four tests must stay in step with SimLiveColumnCount, or the column count and the
        // row disagree.
        if (o.Input != QLatin1String("0"))
            add(value);
        if (o.Min == 1)
            add(value - 5.0);
        if (o.Max == 1)
            add(value + 5.0);
        if (o.Sdev == 1)
            add(std::fabs(std::cos(0.3 * double(sample) + k)));
    }
    row += "\r\n";
    return row;
}

} // namespace corvina
