#include "reportedfields.h"

#include "configcompare.h"
#include "configparser.h"

namespace corvina {

LoggerConfig CReportedFields::Probe(int variant) {
    const bool one = variant != 0;
    // A text no answer carries, so that even an empty reported text counts.
    const QString text = one ? QStringLiteral("\x01\x01\x01\x01") : QString();
    const Flag flag = one ? 1 : 0;
    const QString poly = one ? QStringLiteral("P2") : QStringLiteral("P1");
    const QString output = one ? QStringLiteral("O1") : QStringLiteral("O0");

    LoggerConfig cfg;
    for (AnalogInput& a : cfg.Analog) {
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
    for (QString* t : {&m.ModemPIN, &m.APN, &m.IP, &m.UserName, &m.Password, &m.EmailFrom,
                       &m.EmailTo, &m.TimeServer, &m.SmsCenter, &m.IPConnect, &m.IPConfig,
                       &m.UserNameConfig, &m.PasswordConfig, &m.UserNameApn, &m.PasswordApn})
        *t = text;
    return cfg;
}

CReportedFields::CReportedFields() : m_Probes{Probe(0), Probe(1)} {}

void CReportedFields::Feed(QByteArrayView answer) {
    for (LoggerConfig& probe : m_Probes)
        ParseConfigScript(probe, answer);
    m_bFed = true;
    const std::vector<SentField> a = SentFields(m_Probes[0]);
    const std::vector<SentField> b = SentFields(m_Probes[1]);
    m_Reported.assign(a.size(), false);
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        m_Reported[i] = a[i].wire == b[i].wire;
}

bool CReportedFields::IsReported(size_t index) const {
    return index < m_Reported.size() && m_Reported[index];
}

} // namespace corvina
