/*
 * Turns a LoggerConfig into a ConfigReport made only of text cells, so every renderer shows the
 * same values. BuildConfigReport fills the title block from the system settings and the
 * ReportSource. It then appends five sections in fixed order: System, Input channels (analog,
 * digital, serial, internal), Output channels, Early warning and Modem. Settings tables are driven
 * by SettingRow arrays: each row's LineKind picks a configuration line, and that line's first
 * field supplies the value. Channel tables walk the configuration's arrays and skip entries that
 * are not in use.
 */
#include "configreport.h"

#include "clockoffset.h"
#include "cnumbers.h"
#include "configfields.h"

#include <optional>

namespace corvina {

namespace {

QString Number(double value) {
    // Used only for the polynomial coefficients in the Output channels table.
    return QString::fromLatin1(FormatG7(value));
}

QString YesNo(Flag flag) {
    // Only the value 1 reads "yes"; 0 or any other value reads "no".
    return flag == 1 ? QStringLiteral("yes") : QStringLiteral("no");
}

QString Secret(const QString& text) {
    // The secret's text never reaches the report; an unset secret stays empty, so set and unset
    // remain distinguishable.
    return text.isEmpty() ? QString() : kMaskedSecret;
}

// "O7" -> "OUT7"; "O0", "0" and "" mean no output.
QString OutputName(const QString& ref) {
    if (ref.isEmpty() || ref == u"O0" || ref == u"0")
        return QString();
    if (ref.startsWith(u'O'))
        return QStringLiteral("OUT") + ref.mid(1);
    // Other references, such as "P3" or "AIN2", are shown unchanged.
    return ref;
}

// The polynomial a reference such as "P3" names, or nothing.
std::optional<int> PolyIndex(const QString& ref) {
    if (!ref.startsWith(u'P'))
        return std::nullopt;
    bool ok = false;
    const int n = ref.mid(1).toInt(&ok);
    // "P3" gives 2. "P0", "Px" or a number above kPolynomials give nothing, and the row's
    // coefficient cells stay empty.
    if (!ok || n < 1 || n > kPolynomials)
        return std::nullopt;
    return n - 1;
}

bool Unset(const QString& ref) {
    // "" and "0" mean unconnected. Unlike OutputName, "O0" is not treated as unset here.
    return ref.isEmpty() || ref == u"0";
}

// A two-column Setting/Value table. Settings tables always have one row per SettingRow, so they
// never need emptyText.
ReportTable KeyValues(std::vector<std::pair<QString, QString>> rows) {
    ReportTable t;
    t.columns = {{QStringLiteral("Setting")}, {QStringLiteral("Value")}};
    for (auto& [key, value] : rows)
        t.rows.push_back({key, value});
    return t;
}

// How a setting's value reads in the report.
enum class Reads { AsHeld, YesNo, Clock };

// A row of the System or Modem table: its label, the line of its field, and
// the unit after the value. A secret field reads kMaskedSecret when set.
struct SettingRow {
    // The first column's text, read as UTF-8.
    const char* label;
    // Only the first field of this line is read.
    LineKind line;
    // Appended only for Reads::AsHeld; yes/no and clock values take no unit.
    const char* unit = "";
    Reads reads = Reads::AsHeld;
};

QString SettingValue(const LoggerConfig& cfg, const SettingRow& row) {
    // The secret check comes first, so a secret row's reads and unit are ignored.
    const ConfigField& field = LineOf(row.line).fields.front();
    if (field.secret)
        return Secret(FieldModelText(field, cfg, 0));
    switch (row.reads) {
    case Reads::YesNo:
        // std::get throws std::bad_variant_access when the field's value is not an int32_t
        // pointer, so Reads::YesNo only suits such lines.
        return YesNo(*std::get<const int32_t*>(field.value(cfg, 0)));
    case Reads::Clock: {
        const ModemSettings& m = *std::get<const ModemSettings*>(field.value(cfg, 0));
        // Hour 7 and minute 5 read "07:05": both are padded to two digits with '0'.
        return QStringLiteral("%1:%2")
            .arg(m.ModemOnTimeHour, 2, 10, QLatin1Char('0'))
            .arg(m.ModemOnTimeMinute, 2, 10, QLatin1Char('0'));
    }
    case Reads::AsHeld:
        break;
    }
    // Example: MeasInterval's text plus " s", as in "60 s".
    return FieldModelText(field, cfg, 0) + QLatin1String(row.unit);
}

// N is deduced from the array, and the rows keep the array's order.
template <size_t N> ReportTable Settings(const LoggerConfig& cfg, const SettingRow (&rows)[N]) {
    std::vector<std::pair<QString, QString>> values;
    for (const SettingRow& row : rows)
        values.push_back({QString::fromUtf8(row.label), SettingValue(cfg, row)});
    return KeyValues(std::move(values));
}

using L = LineKind;

// EwsState appears here and again in kEarlyWarningRows, so its state shows in both the System and
// Early warning sections.
const SettingRow kSystemRows[] = {
    {"Name", L::Name},
    {"Measuring interval", L::MeasInterval, " s"},
    {"Measuring delay", L::MeasDelay, " s"},
    {"Logging interval", L::LogInterval, " s"},
    {"Report interval", L::RepInterval, " s"},
    {"Reference voltage", L::Vref, " mV"},
    {"Serial port 1", L::Serial1, " bps"},
    {"Serial port 2", L::Serial2, " bps"},
    {"Data format", L::DataFormat},
    {"RS485", L::RS485, "", Reads::YesNo},
    {"RS485 address", L::RS485Address},
    {"Early-warning system", L::EwsState, "", Reads::YesNo},
};

const SettingRow kEarlyWarningRows[] = {
    {"Early-warning system", L::EwsState, "", Reads::YesNo},
};

const SettingRow kModemRows[] = {
    {"Modem interval", L::ModemInterval, " h"},
    {"Switched on at", L::ModemOnTime, "", Reads::Clock},
    {"On for", L::ModemOnDuration, " min"},
    {"SIM PIN", L::ModemPIN},
    {"Transfer", L::Ftp},
    {"APN", L::APN},
    {"APN user", L::UserNameApn},
    {"APN password", L::PasswordApn},
    {"Server (IP)", L::IP},
    {"User name", L::UserName},
    {"Password", L::Password},
    {"E-mail from", L::EmailFrom},
    {"E-mail to", L::EmailTo},
    {"Time server", L::TimeServer},
    {"Time zone", L::TimeZone, " h"},
    {"SMS centre", L::SmsCenter},
    {"Connect address", L::IPConnect},
    {"Configuration address", L::IPConfig},
    {"Configuration user", L::UserNameConfig},
    {"Configuration password", L::PasswordConfig},
};

ReportSection System(const LoggerConfig& cfg) {
    return {QStringLiteral("System"), {Settings(cfg, kSystemRows)}};
}

// "AIN3", "OUT12", ...: the where-name of a channel of kind.
QString Channel(LineKind kind, int index) {
    // LineWhere counts from 1, hence index + 1: index 2 gives the third channel's name.
    return LineWhere(LineOf(kind), index + 1);
}

ReportTable AnalogTable(const LoggerConfig& cfg) {
    ReportTable t;
    t.caption = QStringLiteral("Analog inputs");
    t.columns = {{QStringLiteral("Channel")},     {QStringLiteral("Sensor")},
                 {QStringLiteral("Polarity")},    {QStringLiteral("Range (mV)"), true},
                 {QStringLiteral("Ratiometric")}, {QStringLiteral("Output")},
                 {QStringLiteral("Polynomial")}};
    t.emptyText = QStringLiteral("No analog input is measured.");
    for (int i = 0; i < kAnalogInputs; ++i) {
        const AnalogInput& a = cfg.Analog[i];
        // Only a Measure of exactly 1 puts a channel in the table.
        if (a.Measure != 1)
            continue;
        // AIN1-AIN8 have a fixed 2500 mV range and no polarity of their own.
        const bool shortForm = i < LineOf(LineKind::AnalogShort).lastChannel;
        // Seven cells for seven columns; Poly is shown as held, such as "P3".
        t.rows.push_back({Channel(LineKind::AnalogShort, i), a.Sensor,
                          shortForm ? QString() : a.Polarity,
                          shortForm ? QStringLiteral("2500") : a.Range,
                          shortForm ? QString() : YesNo(a.Ratio), OutputName(a.Output), a.Poly});
    }
    return t;
}

ReportTable DigitalTable(const LoggerConfig& cfg) {
    ReportTable t;
    t.caption = QStringLiteral("Digital inputs");
    t.columns = {{QStringLiteral("Channel")},
                 {QStringLiteral("Sensor")},
                 {QStringLiteral("Type")},
                 {QStringLiteral("Output")},
                 {QStringLiteral("Polynomial")}};
    t.emptyText = QStringLiteral("No digital input is measured.");
    for (int i = 0; i < kDigitalInputs; ++i) {
        const DigitalInput& d = cfg.Digital[i];
        if (d.Measure != 1)
            continue;
        // Digital rows show Type as held in the configuration.
        t.rows.push_back(
            {Channel(LineKind::Digital, i), d.Sensor, d.Type, OutputName(d.Output), d.Poly});
    }
    return t;
}

ReportTable SerialTable(const LoggerConfig& cfg) {
    ReportTable t;
    t.caption = QStringLiteral("Serial inputs");
    t.columns = {{QStringLiteral("Channel")},        {QStringLiteral("Driver")},
                 {QStringLiteral("Address")},        {QStringLiteral("Port")},
                 {QStringLiteral("Bit rate"), true}, {QStringLiteral("Bits"), true},
                 {QStringLiteral("Parity")},         {QStringLiteral("Stop bits"), true}};
    t.emptyText = QStringLiteral("No serial input is measured.");
    for (int i = 0; i < kSerialInputsUsed; ++i) {
        const SerialInput& s = cfg.Serial[i];
        if (s.Measure != 1)
            continue;
        // Serial settings are shown as held text, without conversion or units.
        t.rows.push_back({Channel(LineKind::Serial, i), s.Driver, s.Address, s.Com, s.Brate, s.Bits,
                          s.Parity, s.Stopb});
    }
    return t;
}

// Internal quantities have no measure flag: one is in use when it feeds an
// output or takes an output as its input.
ReportTable InternalTable(const LoggerConfig& cfg) {
    ReportTable t;
    t.caption = QStringLiteral("Internal channels");
    t.columns = {{QStringLiteral("Channel")}, {QStringLiteral("Quantity")},
                 {QStringLiteral("Input 1")}, {QStringLiteral("Input 2")},
                 {QStringLiteral("Output")},  {QStringLiteral("Polynomial")}};
    t.emptyText = QStringLiteral("No internal channel is in use.");
    for (int i = 0; i < kInternalInputsUsed; ++i) {
        const InternalInput& n = cfg.Internal[i];
        // Computed once and used both for the in-use test and for the Output cell.
        const QString output = OutputName(n.Output);
        // Inputs go through OutputName, so an Input1 of "O4" reads "OUT4".
        if (output.isEmpty() && Unset(n.Input1) && Unset(n.Input2))
            continue;
        t.rows.push_back({Channel(LineKind::Internal, i), n.Alias,
                          Unset(n.Input1) ? QString() : OutputName(n.Input1),
                          Unset(n.Input2) ? QString() : OutputName(n.Input2), output, n.Poly});
    }
    return t;
}

ReportSection Outputs(const LoggerConfig& cfg) {
    ReportTable t;
    t.columns = {
        {QStringLiteral("Output")},   {QStringLiteral("Alias")},    {QStringLiteral("Input")},
        {QStringLiteral("Min")},      {QStringLiteral("Max")},      {QStringLiteral("Stdev")},
        {QStringLiteral("Poly")},     {QStringLiteral("A0"), true}, {QStringLiteral("A1"), true},
        {QStringLiteral("A2"), true}, {QStringLiteral("A3"), true}};
    t.emptyText = QStringLiteral("No output channel has an input.");
    for (int i = 0; i < kOutputChannelsUsed; ++i) {
        const OutputChannel& o = cfg.Outputs[i];
        // An output whose input is "" or "0" is left out entirely.
        if (Unset(o.Input))
            continue;
        QStringList row{Channel(LineKind::Output, i),
                        o.Alias,
                        o.Input,
                        YesNo(o.Min),
                        YesNo(o.Max),
                        YesNo(o.Sdev),
                        o.Poly};
        // Coefficients are shown only when Poly names a valid polynomial. Otherwise four empty
        // cells keep the row at eleven cells, matching the columns.
        if (const auto p = PolyIndex(o.Poly)) {
            const Polynomial& poly = cfg.Polys[*p];
            row << Number(poly.A0) << Number(poly.A1) << Number(poly.A2) << Number(poly.A3);
        } else {
            row << QString() << QString() << QString() << QString();
        }
        t.rows.push_back(row);
    }
    ReportSection s{QStringLiteral("Output channels"), {t}};
    // t was copied into the section, so the caption is set on the section's copy.
    s.tables.front().caption =
        QStringLiteral("Each output is A0 + A1·x + A2·x² + A3·x³ of its input x");
    return s;
}

ReportSection EarlyWarning(const LoggerConfig& cfg) {
    ReportTable rules;
    rules.caption = QStringLiteral("Rules");
    rules.columns = {{QStringLiteral("Rule")},
                     {QStringLiteral("Input")},
                     {QStringLiteral("Type")},
                     {QStringLiteral("Alarm"), true},
                     {QStringLiteral("Units")},
                     {QStringLiteral("Log interval"), true},
                     {QStringLiteral("Modem interval"), true},
                     {QStringLiteral("SMS to")}};
    rules.emptyText = QStringLiteral("No early-warning rule is in use.");
    for (int i = 0; i < kEwsRules; ++i) {
        const EwsRule& r = cfg.Ews[i];
        // Rules with an empty type or type NONE are skipped.
        if (r.Type.isEmpty() || r.Type == u"NONE")
            continue;
        QStringList to;
        // With T[0] and T[2] set, the cell reads "1, 3", matching the T1 and T3 labels of the SMS
        // numbers table.
        for (int n = 0; n < kSmsNumbers; ++n)
            if (r.T[n] == 1)
                to << QString::number(n + 1);
        rules.rows.push_back({Channel(LineKind::Rule, i), OutputName(r.Input), r.Type, r.Alarm,
                              r.Units, r.LogInt, r.ModemInt, to.join(QStringLiteral(", "))});
    }
    ReportTable sms;
    sms.caption = QStringLiteral("SMS numbers");
    sms.columns = {{QStringLiteral("Number")}, {QStringLiteral("Phone")}};
    sms.emptyText = QStringLiteral("No SMS number is set.");
    for (int n = 0; n < kSmsNumbers; ++n)
        if (!cfg.SmsNumber[n].trimmed().isEmpty())
            sms.rows.push_back({QStringLiteral("T%1").arg(n + 1), cfg.SmsNumber[n]});
    // The state table comes first, then the rules, then the SMS numbers.
    ReportTable state = Settings(cfg, kEarlyWarningRows);
    return {QStringLiteral("Early warning"), {state, rules, sms}};
}

ReportSection Modem(const LoggerConfig& cfg) {
    return {QStringLiteral("Modem"), {Settings(cfg, kModemRows)}};
}

// True when at least one text is non-empty; an empty list gives false.
bool Any(std::initializer_list<QString> texts) {
    for (const QString& t : texts)
        if (!t.isEmpty())
            return true;
    return false;
}

} // namespace

ConfigReport BuildConfigReport(const LoggerConfig& cfg, const ReportSource& source) {
    ConfigReport r;
    r.title = QStringLiteral("Configuration report");
    // QDateTime's format strings use the C locale's digits and names.
    r.printed = source.printed.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const SystemSettings& s = cfg.System;
    // File and Name are always listed, even when empty; the facts that follow appear only when
    // set.
    r.facts.push_back({QStringLiteral("File"), source.fileName});
    r.facts.push_back({QStringLiteral("Name"), s.Name});
    // What only a retrieve fills in is shown when there is something to show.
    if (!s.SN.isEmpty())
        r.facts.push_back({QStringLiteral("Serial number"), s.SN});
    if (!cfg.System.DeviceModel.isEmpty())
        r.facts.push_back({QStringLiteral("Model"), cfg.System.DeviceModel});
    if (!s.Version.isEmpty()) {
        // A text starting "Version" loses those seven letters and the surrounding spaces; any
        // other text is shown whole.
        const QString version =
            s.Version.startsWith(QLatin1String("Version")) ? s.Version.mid(7).trimmed() : s.Version;
        r.facts.push_back({QStringLiteral("Firmware"), version});
    }
    // Shown when any part is set. The parts are joined as day.month.year hour:minute:second,
    // exactly as held, with no padding.
    if (Any({s.DateDay, s.DateMonth, s.DateYear, s.TimeHour, s.TimeMinute, s.TimeSecond}))
        r.facts.push_back(
            {QStringLiteral("Logger clock"),
             QStringLiteral("%1.%2.%3 %4:%5:%6")
                 .arg(s.DateDay, s.DateMonth, s.DateYear, s.TimeHour, s.TimeMinute, s.TimeSecond)});
    // The offset is shown only when LoggerClock holds a valid measurement.
    if (s.LoggerClock.valid)
        r.facts.push_back({QStringLiteral("Clock offset"), ClockOffsetText(s.LoggerClock)});
    r.facts.push_back({QStringLiteral("Printed"), r.printed});
    // With name "Station" and file "a.cfg" this reads "Configuration report - Station - a.cfg";
    // without a name the middle part is dropped.
    r.runningHead = s.Name.isEmpty()
                        ? QStringLiteral("%1 - %2").arg(r.title, source.fileName)
                        : QStringLiteral("%1 - %2 - %3").arg(r.title, s.Name, source.fileName);

    // The order pushed here is the order every renderer shows.
    r.sections.push_back(System(cfg));
    r.sections.push_back(
        {QStringLiteral("Input channels"),
         {AnalogTable(cfg), DigitalTable(cfg), SerialTable(cfg), InternalTable(cfg)}});
    r.sections.push_back(Outputs(cfg));
    r.sections.push_back(EarlyWarning(cfg));
    r.sections.push_back(Modem(cfg));
    return r;
}

} // namespace corvina
