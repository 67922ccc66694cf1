/*
 * Builds and prints the command line's JSON output. TakeJsonFlag strips --json from the arguments,
 * and JsonDocument starts each document with its schema key. PrintJson and PrintJsonLine write a
 * finished object to standard output and report whether both the write and the flush succeeded.
 * JsonClockOffset and UniqueJsonKeys shape the values and keys that the report builders put into
 * those documents.
 */
#include "jsonoutput.h"

#include "loggerclock.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>

#include <cmath>
#include <cstdio>

namespace corvina {

namespace {

bool Write(const QByteArray& bytes) {
    // A short write returns false without flushing; otherwise the result is whether the flush
    // succeeded.
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
               size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

// Seconds to the microsecond are all a clock reading can hold.
double Rounded(double seconds) {
    // For example, 0.1234567 s becomes 123456.7 µs, which rounds to 123457 and returns 0.123457.
    return std::round(seconds * 1e6) / 1e6;
}

} // namespace

bool TakeJsonFlag(QStringList& args) {
    // Every occurrence is removed, so "--json --json" leaves neither behind.
    return args.removeAll(QStringLiteral("--json")) > 0;
}

QJsonObject JsonDocument() {
    return QJsonObject{{QStringLiteral("schema"), kJsonSchema}};
}

bool PrintJson(const QJsonObject& document) {
    return Write(QJsonDocument(document).toJson(QJsonDocument::Indented));
}

bool PrintJsonLine(const QJsonObject& object) {
    return Write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

QJsonValue JsonClockOffset(const ClockOffset& offset) {
    if (!offset.valid)
        return QJsonValue::Null;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(offset.measuredAtMs, Qt::UTC);
    return QJsonObject{
        {QStringLiteral("offset_s"), Rounded(offset.offsetS)},
        {QStringLiteral("uncertainty_s"), Rounded(offset.uncertaintyS)},
        {QStringLiteral("precise"), offset.precise},
        {QStringLiteral("measured_at"), at.toString(Qt::ISODateWithMs)},
        {QStringLiteral("text"), ClockOffsetText(offset)},
    };
}

QStringList UniqueJsonKeys(const QStringList& captions, const QStringList& taken) {
    QSet<QString> used(taken.begin(), taken.end());
    QStringList keys;
    for (const QString& caption : captions) {
        QString key = caption;
        // Tries " #2", " #3"... until one is free, and every key made is added to used: captions
        // {"T","T","T #2"} give "T", "T #2" and then "T #2 #2".
        for (int n = 2; used.contains(key); ++n)
            key = caption + QStringLiteral(" #%1").arg(n);
        used.insert(key);
        keys << key;
    }
    return keys;
}

} // namespace corvina
