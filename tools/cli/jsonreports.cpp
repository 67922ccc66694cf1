/*
 * Turns the results of the tool's commands into the JSON documents that --json prints. Each
 * builder starts from JsonDocument, fills in its own keys and returns the whole object for the
 * caller to print. Absent texts and offsets become JSON null through the small helpers in the
 * unnamed namespace. HistoryDiffJson reuses DiffJson for the shared keys and then adds its own.
 * HistoryVersionsJson and HistoryDiffJson both describe drift through HistoryDriftJson.
 */
#include "jsonreports.h"

#include "jsonoutput.h"

#include <QJsonArray>

#include <cmath>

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
    // Dropping the seven letters of "Version" and trimming turns "Version 2.1" into "2.1"; a text
    // without that prefix is kept as it stands.
    doc.insert(QStringLiteral("version"), version);
    const QDate date(sys.DateYear.toInt(), sys.DateMonth.toInt(), sys.DateDay.toInt());
    const QTime time(sys.TimeHour.toInt(), sys.TimeMinute.toInt(), sys.TimeSecond.toInt());
    // QString::toInt gives 0 for an empty text, and 00:00:00 is a valid QTime, so without the
    // TimeHour check a logger that reported no time would show midnight; any invalid date or time
    // gives null.
    doc.insert(QStringLiteral("logger_clock"),
               date.isValid() && time.isValid() && !sys.TimeHour.isEmpty()
                   ? QJsonValue(QDateTime(date, time).toString(Qt::ISODate))
                   : QJsonValue::Null);
    const ClockOffset& offset = sys.LoggerClock;
    // These two keys carry the offset unrounded, while the clock object below rounds it to the
    // microsecond; an invalid offset leaves both null.
    doc.insert(QStringLiteral("offset_s"),
               offset.valid ? QJsonValue(offset.offsetS) : QJsonValue());
    doc.insert(QStringLiteral("uncertainty_s"),
               offset.valid ? QJsonValue(offset.uncertaintyS) : QJsonValue());
    doc.insert(QStringLiteral("clock"), JsonClockOffset(offset));
    QJsonArray drivers;
    for (const SerialDriver& d : cfg.Drivers) {
        // The list ends at the first driver with Id 0, so no driver after it is written.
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
        // Each difference is copied and, unless showSecrets, passed through MaskedDifference,
        // which leaves the comparison itself unchanged.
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
        // port is the number formatted as a name, so 7 gives "COM7", while number keeps it as an
        // integer.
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

namespace {

QJsonValue TextOrNull(const QString& text) {
    // An empty text becomes null rather than "".
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QJsonValue OffsetOrNull(const std::optional<ClockOffset>& offset) {
    return offset ? JsonClockOffset(*offset) : QJsonValue();
}

QString IsoTime(const QDateTime& when) {
    // An invalid time gives an empty string, not null.
    return when.isValid() ? when.toString(Qt::ISODate) : QString();
}

// Drift figures to the thousandth of a second a day.
double Rounded(double value) {
    // For example, 1.7349 s/day becomes 1734.9, which rounds to 1735 and returns 1.735.
    return std::round(value * 1000.0) / 1000.0;
}

} // namespace

QJsonObject FindJson(const QString& port, const SpeedSearch& search, int result,
                     const QString& message) {
    QJsonObject doc = JsonDocument();
    doc.insert(QStringLiteral("port"), port);
    doc.insert(QStringLiteral("found"),
               search.found.isEmpty() ? QJsonValue() : QJsonValue(search.found.toInt()));
    QJsonArray tried;
    for (const QString& speed : search.tried)
        tried.append(speed.toInt());
    doc.insert(QStringLiteral("tried"), tried);
    doc.insert(QStringLiteral("result"), result);
    doc.insert(QStringLiteral("message"), message);
    return doc;
}

QJsonObject HistoryLoggersJson(const QString& root,
                               const std::vector<LoggerHistorySummary>& loggers) {
    QJsonObject doc = JsonDocument();
    doc.insert(QStringLiteral("history"), root);
    QJsonArray list;
    for (const LoggerHistorySummary& s : loggers)
        list.append(QJsonObject{{QStringLiteral("serial_number"), s.serialNumber},
                                {QStringLiteral("name"), s.name},
                                {QStringLiteral("id"), s.commitId},
                                {QStringLiteral("time"), IsoTime(s.when)},
                                {QStringLiteral("task"), s.task},
                                {QStringLiteral("author"), s.author}});
    doc.insert(QStringLiteral("loggers"), list);
    return doc;
}

QJsonObject HistoryDriftJson(const ClockDrift& drift, const QString& fromId, const QString& toId) {
    // Both figures are rounded to the thousandth, while text is built by ClockDriftText from the
    // unrounded drift.
    return QJsonObject{
        {QStringLiteral("s_per_day"), Rounded(drift.secondsPerDay)},
        {QStringLiteral("uncertainty_s_per_day"), Rounded(drift.uncertaintySecondsPerDay)},
        {QStringLiteral("text"), ClockDriftText(drift)},
        {QStringLiteral("from"), fromId},
        {QStringLiteral("to"), toId},
    };
}

QJsonObject HistoryVersionsJson(const QString& serialNumber,
                                const std::vector<HistoryVersion>& versions,
                                const std::vector<VersionClock>& clocks) {
    QJsonObject doc = JsonDocument();
    doc.insert(QStringLiteral("serial_number"), serialNumber);
    QJsonArray list;
    for (size_t i = 0; i < versions.size(); ++i) {
        const HistoryVersion& v = versions[i];
        // clocks may be shorter than versions, in which case a version without its own entry gets
        // a default VersionClock.
        const VersionClock clock = i < clocks.size() ? clocks[i] : VersionClock{};
        list.append(QJsonObject{{QStringLiteral("id"), v.commitId},
                                {QStringLiteral("short_id"), v.shortId},
                                {QStringLiteral("time"), IsoTime(v.when)},
                                {QStringLiteral("author"), v.author},
                                {QStringLiteral("subject"), v.subject},
                                {QStringLiteral("task"), v.task},
                                {QStringLiteral("logger_clock"), TextOrNull(clock.trailer)},
                                {QStringLiteral("clock"), OffsetOrNull(clock.offset)}});
    }
    doc.insert(QStringLiteral("versions"), list);
    // The drift's from and to are indices into versions and are turned here into commit ids;
    // without a drift the key is null.
    const std::optional<LatestDrift> drift = LatestVersionDrift(versions, clocks);
    doc.insert(QStringLiteral("drift"),
               drift ? QJsonValue(HistoryDriftJson(drift->drift, versions[drift->from].commitId,
                                                   versions[drift->to].commitId))
                     : QJsonValue());
    return doc;
}

QJsonObject HistoryFileJson(const QString& serialNumber, const QString& revision,
                            const QString& commitId, const QByteArray& file) {
    QJsonObject doc = JsonDocument();
    doc.insert(QStringLiteral("serial_number"), serialNumber);
    doc.insert(QStringLiteral("revision"), revision);
    doc.insert(QStringLiteral("id"), commitId);
    // fromLatin1 maps each byte to the character with the same code, so every byte survives as
    // text; for example, byte 0xB0 becomes U+00B0.
    doc.insert(QStringLiteral("file"), QString::fromLatin1(file));
    return doc;
}

QJsonObject HistoryDiffJson(const QString& serialNumber, const RevisionPairClock& clocks,
                            const std::vector<FieldDifference>& differences) {
    const RevisionClock& first = clocks.first;
    const RevisionClock& second = clocks.second;
    // The differences come masked already; masking again changes nothing.
    QJsonObject doc =
        DiffJson(ConfigComparison{differences, {}}, first.revision, second.revision, true);
    // DiffJson supplies first, second, same, differences and an empty not_reported, and the keys
    // below extend that document.
    doc.insert(QStringLiteral("serial_number"), serialNumber);
    doc.insert(QStringLiteral("first_id"), first.commitId);
    doc.insert(QStringLiteral("second_id"), second.commitId);
    doc.insert(QStringLiteral("first_clock"), OffsetOrNull(first.clock.offset));
    doc.insert(QStringLiteral("second_clock"), OffsetOrNull(second.clock.offset));
    QJsonValue drift;
    // With a drift, both offsets are dereferenced, so the pair must then carry two readings; equal
    // times count the first as the older.
    if (clocks.drift) {
        // From the older reading to the newer.
        const bool firstOlder =
            first.clock.offset->measuredAtMs <= second.clock.offset->measuredAtMs;
        drift = HistoryDriftJson(*clocks.drift, firstOlder ? first.commitId : second.commitId,
                                 firstOlder ? second.commitId : first.commitId);
    }
    doc.insert(QStringLiteral("drift"), drift);
    // The note is written only when there is no drift and the note is not empty; otherwise the key
    // is null.
    doc.insert(QStringLiteral("drift_note"),
               TextOrNull(clocks.drift ? QString() : clocks.driftNote));
    return doc;
}

} // namespace corvina
