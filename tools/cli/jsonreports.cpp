#include "jsonreports.h"

#include "jsonoutput.h"

#include <QJsonArray>

namespace corvina {

QJsonObject LoggerInfoJson(const LoggerConfig& cfg, const QString& file) {
    const SystemSettings& sys = cfg.System;
    QJsonObject doc = JsonDocument();
    doc.insert(QStringLiteral("file"), file);
    doc.insert(QStringLiteral("sn"), sys.SN);
    doc.insert(QStringLiteral("device_model"), cfg.System.DeviceModel);
    // The logger reports its firmware with the word "Version" in front.
    const QString version = sys.Version.startsWith(QLatin1String("Version"))
                                ? sys.Version.mid(7).trimmed()
                                : sys.Version;
    doc.insert(QStringLiteral("version"), version);
    const QDate date(sys.DateYear.toInt(), sys.DateMonth.toInt(), sys.DateDay.toInt());
    const QTime time(sys.TimeHour.toInt(), sys.TimeMinute.toInt(), sys.TimeSecond.toInt());
    doc.insert(QStringLiteral("logger_clock"),
               date.isValid() && time.isValid() && !sys.TimeHour.isEmpty()
                   ? QJsonValue(QDateTime(date, time).toString(Qt::ISODate))
                   : QJsonValue::Null);
    const ClockOffset& offset = sys.LoggerClock;
    doc.insert(QStringLiteral("offset_s"),
               offset.valid ? QJsonValue(offset.offsetS) : QJsonValue());
    doc.insert(QStringLiteral("uncertainty_s"),
               offset.valid ? QJsonValue(offset.uncertaintyS) : QJsonValue());
    doc.insert(QStringLiteral("clock"), JsonClockOffset(offset));
    QJsonArray drivers;
    for (const SerialDriver& d : cfg.Drivers) {
        if (d.Id == 0)
            break;
        drivers.append(QJsonObject{{QStringLiteral("id"), d.Id},
                                   {QStringLiteral("kind"), d.Kind},
                                   {QStringLiteral("name"), d.Name}});
    }
    doc.insert(QStringLiteral("serial_drivers"), drivers);
    return doc;
}

QJsonObject DiffJson(const ConfigComparison& comparison, const QString& first,
                     const QString& second, bool showSecrets) {
    QJsonObject doc = JsonDocument();
    doc.insert(QStringLiteral("first"), first);
    doc.insert(QStringLiteral("second"), second);
    doc.insert(QStringLiteral("same"), comparison.Same());
    QJsonArray differences;
    for (const FieldDifference& shown : comparison.differences) {
        const FieldDifference d = showSecrets ? shown : MaskedDifference(shown);
        differences.append(QJsonObject{{QStringLiteral("where"), d.where},
                                       {QStringLiteral("field"), d.field},
                                       {QStringLiteral("first"), d.first},
                                       {QStringLiteral("second"), d.second}});
    }
    doc.insert(QStringLiteral("differences"), differences);
    QJsonArray notReported;
    for (const FieldName& f : comparison.notReported)
        notReported.append(
            QJsonObject{{QStringLiteral("where"), f.where}, {QStringLiteral("field"), f.field}});
    doc.insert(QStringLiteral("not_reported"), notReported);
    return doc;
}

QJsonObject PortsJson(const std::vector<PortDescription>& ports) {
    QJsonObject doc = JsonDocument();
    QJsonArray list;
    for (const PortDescription& p : ports) {
        QJsonArray holders;
        for (const PortProcess& h : p.Holders)
            holders.append(
                QJsonObject{{QStringLiteral("pid"), h.Pid}, {QStringLiteral("name"), h.Name}});
        list.append(QJsonObject{
            {QStringLiteral("port"), QStringLiteral("COM%1").arg(p.Port)},
            {QStringLiteral("number"), p.Port},
            {QStringLiteral("device"), p.Device},
            {QStringLiteral("by_id"), p.ById},
            {QStringLiteral("vendor_id"), p.VendorId},
            {QStringLiteral("product_id"), p.ProductId},
            {QStringLiteral("interface"), p.Interface},
            {QStringLiteral("manufacturer"), p.Manufacturer},
            {QStringLiteral("product"), p.Product},
            {QStringLiteral("serial_number"), p.SerialNumber},
            {QStringLiteral("holders"), holders},
        });
    }
    doc.insert(QStringLiteral("ports"), list);
    return doc;
}

} // namespace corvina
