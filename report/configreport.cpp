#include "configreport.h"

#include "clockoffset.h"
#include "cnumbers.h"

#include <optional>

namespace corvina {

namespace {

QString Number(double value) {
    return QString::fromLatin1(FormatG7(value));
}

QString YesNo(Flag flag) {
    return flag == 1 ? QStringLiteral("yes") : QStringLiteral("no");
}

QString Secret(const QString& text) {
    return text.isEmpty() ? QString() : kMaskedSecret;
}

// "O7" -> "OUT7"; "O0", "0" and "" mean no output.
QString OutputName(const QString& ref) {
    if (ref.isEmpty() || ref == u"O0" || ref == u"0")
        return QString();
    if (ref.startsWith(u'O'))
        return QStringLiteral("OUT") + ref.mid(1);
    return ref;
}

// The polynomial a reference such as "P3" names, or nothing.
std::optional<int> PolyIndex(const QString& ref) {
    if (!ref.startsWith(u'P'))
        return std::nullopt;
    bool ok = false;
    const int n = ref.mid(1).toInt(&ok);
    if (!ok || n < 1 || n > kPolynomials)
        return std::nullopt;
    return n - 1;
}

bool Unset(const QString& ref) {
    return ref.isEmpty() || ref == u"0";
}

ReportTable KeyValues(std::vector<std::pair<QString, QString>> rows) {
    ReportTable t;
    t.columns = {{QStringLiteral("Setting")}, {QStringLiteral("Value")}};
    for (auto& [key, value] : rows)
        t.rows.push_back({key, value});
    return t;
}

ReportSection System(const LoggerConfig& cfg) {
    const SystemSettings& s = cfg.System;
    const auto seconds = [](int64_t v) { return QString::number(v) + QStringLiteral(" s"); };
    return {QStringLiteral("System"),
            {KeyValues({
                {QStringLiteral("Name"), s.Name},
                {QStringLiteral("Measuring interval"), seconds(s.MeasInterval)},
                {QStringLiteral("Measuring delay"), seconds(s.MeasDelay)},
                {QStringLiteral("Logging interval"), seconds(s.LogInterval)},
                {QStringLiteral("Report interval"), seconds(s.RepInterval)},
                {QStringLiteral("Reference voltage"), Number(s.Vref) + QStringLiteral(" mV")},
                {QStringLiteral("Serial port 1"), s.Serial1 + QStringLiteral(" bps")},
                {QStringLiteral("Serial port 2"), s.Serial2 + QStringLiteral(" bps")},
                {QStringLiteral("Data format"), s.DataFormat},
                {QStringLiteral("RS485"), YesNo(s.RS485)},
                {QStringLiteral("RS485 address"), s.RS485Address},
                {QStringLiteral("Early-warning system"), YesNo(s.EWS)},
            })}};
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
        if (a.Measure != 1)
            continue;
        // AIN1-AIN8 have a fixed 2500 mV range and no polarity of their own.
        const bool shortForm = i < 8;
        t.rows.push_back({QStringLiteral("AIN%1").arg(i + 1), a.Sensor,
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
        t.rows.push_back(
            {QStringLiteral("DIN%1").arg(i + 1), d.Sensor, d.Type, OutputName(d.Output), d.Poly});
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
        t.rows.push_back({QStringLiteral("SIN%1").arg(i + 1), s.Driver, s.Address, s.Com, s.Brate,
                          s.Bits, s.Parity, s.Stopb});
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
        const QString output = OutputName(n.Output);
        if (output.isEmpty() && Unset(n.Input1) && Unset(n.Input2))
            continue;
        t.rows.push_back({QStringLiteral("IIN%1").arg(i + 1), n.Alias,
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
        if (Unset(o.Input))
            continue;
        QStringList row{QStringLiteral("OUT%1").arg(i + 1),
                        o.Alias,
                        o.Input,
                        YesNo(o.Min),
                        YesNo(o.Max),
                        YesNo(o.Sdev),
                        o.Poly};
        if (const auto p = PolyIndex(o.Poly)) {
            const Polynomial& poly = cfg.Polys[*p];
            row << Number(poly.A0) << Number(poly.A1) << Number(poly.A2) << Number(poly.A3);
        } else {
            row << QString() << QString() << QString() << QString();
        }
        t.rows.push_back(row);
    }
    ReportSection s{QStringLiteral("Output channels"), {t}};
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
        if (r.Type.isEmpty() || r.Type == u"NONE")
            continue;
        QStringList to;
        for (int n = 0; n < kSmsNumbers; ++n)
            if (r.T[n] == 1)
                to << QString::number(n + 1);
        rules.rows.push_back({QStringLiteral("EWS%1").arg(i + 1), OutputName(r.Input), r.Type,
                              r.Alarm, r.Units, r.LogInt, r.ModemInt,
                              to.join(QStringLiteral(", "))});
    }
    ReportTable sms;
    sms.caption = QStringLiteral("SMS numbers");
    sms.columns = {{QStringLiteral("Number")}, {QStringLiteral("Phone")}};
    sms.emptyText = QStringLiteral("No SMS number is set.");
    for (int n = 0; n < kSmsNumbers; ++n)
        if (!cfg.SmsNumber[n].trimmed().isEmpty())
            sms.rows.push_back({QStringLiteral("T%1").arg(n + 1), cfg.SmsNumber[n]});
    ReportTable state =
        KeyValues({{QStringLiteral("Early-warning system"), YesNo(cfg.System.EWS)}});
    return {QStringLiteral("Early warning"), {state, rules, sms}};
}

ReportSection Modem(const LoggerConfig& cfg) {
    const ModemSettings& m = cfg.Modem;
    return {
        QStringLiteral("Modem"),
        {KeyValues({
            {QStringLiteral("Modem interval"), Number(m.ModemInterval) + QStringLiteral(" h")},
            {QStringLiteral("Switched on at"),
             QStringLiteral("%1:%2")
                 .arg(m.ModemOnTimeHour, 2, 10, QLatin1Char('0'))
                 .arg(m.ModemOnTimeMinute, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("On for"), QString::number(m.ModemOnDuration) + QStringLiteral(" min")},
            {QStringLiteral("SIM PIN"), Secret(m.ModemPIN)},
            {QStringLiteral("Transfer"), m.ModemMode},
            {QStringLiteral("APN"), m.APN},
            {QStringLiteral("APN user"), m.UserNameApn},
            {QStringLiteral("APN password"), Secret(m.PasswordApn)},
            {QStringLiteral("Server (IP)"), m.IP},
            {QStringLiteral("User name"), m.UserName},
            {QStringLiteral("Password"), Secret(m.Password)},
            {QStringLiteral("E-mail from"), m.EmailFrom},
            {QStringLiteral("E-mail to"), m.EmailTo},
            {QStringLiteral("Time server"), m.TimeServer},
            {QStringLiteral("Time zone"), QString::number(m.TimeZone) + QStringLiteral(" h")},
            {QStringLiteral("SMS centre"), m.SmsCenter},
            {QStringLiteral("Connect address"), m.IPConnect},
            {QStringLiteral("Configuration address"), m.IPConfig},
            {QStringLiteral("Configuration user"), m.UserNameConfig},
            {QStringLiteral("Configuration password"), Secret(m.PasswordConfig)},
        })}};
}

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
    r.facts.push_back({QStringLiteral("File"), source.fileName});
    r.facts.push_back({QStringLiteral("Name"), s.Name});
    // What only a retrieve fills in is shown when there is something to show.
    if (!s.SN.isEmpty())
        r.facts.push_back({QStringLiteral("Serial number"), s.SN});
    if (!cfg.System.DeviceModel.isEmpty())
        r.facts.push_back({QStringLiteral("Model"), cfg.System.DeviceModel});
    if (!s.Version.isEmpty()) {
        const QString version =
            s.Version.startsWith(QLatin1String("Version")) ? s.Version.mid(7).trimmed() : s.Version;
        r.facts.push_back({QStringLiteral("Firmware"), version});
    }
    if (Any({s.DateDay, s.DateMonth, s.DateYear, s.TimeHour, s.TimeMinute, s.TimeSecond}))
        r.facts.push_back(
            {QStringLiteral("Logger clock"),
             QStringLiteral("%1.%2.%3 %4:%5:%6")
                 .arg(s.DateDay, s.DateMonth, s.DateYear, s.TimeHour, s.TimeMinute, s.TimeSecond)});
    if (s.LoggerClock.valid)
        r.facts.push_back({QStringLiteral("Clock offset"), ClockOffsetText(s.LoggerClock)});
    r.facts.push_back({QStringLiteral("Printed"), r.printed});
    r.runningHead = s.Name.isEmpty()
                        ? QStringLiteral("%1 - %2").arg(r.title, source.fileName)
                        : QStringLiteral("%1 - %2 - %3").arg(r.title, s.Name, source.fileName);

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
