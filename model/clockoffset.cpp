/*
 * Puts a ClockOffset into words for the user and into a one-line record that
 * ParseClockOffsetRecord reads back, and derives a clock drift from two offsets.
 */
#include "clockoffset.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace corvina {

QString ClockOffsetText(const ClockOffset& offset) {
    if (!offset.valid)
        return {};
    // Rounds up to tenths with a floor of 0.1, so 0.21 s shows as ±0.3 s; the 1e-9 stops a product
    // that floating point puts a hair above a whole number from gaining an extra tenth.
    const double uncertainty = std::max(0.1, std::ceil(offset.uncertaintyS * 10.0 - 1e-9) / 10.0);
    const QString plusMinus = QStringLiteral(", \u00b1%1 s").arg(uncertainty, 0, 'f', 1);
    const double size = std::abs(offset.offsetS);
    if (size < 0.05)
        return QStringLiteral("in step with this PC") + plusMinus;
    QString amount = QStringLiteral("%1 s").arg(size, 0, 'f', 1);
    // Works in whole seconds: 150 s adds "(2 min 30 s)" and 3900 s adds "(1 h 5 min)".
    if (size >= 120) {
        const auto whole = int64_t(std::llround(size));
        const int64_t hours = whole / 3600;
        const int64_t minutes = whole % 3600 / 60;
        amount += hours > 0 ? QStringLiteral(" (%1 h %2 min)").arg(hours).arg(minutes)
                            : QStringLiteral(" (%1 min %2 s)").arg(minutes).arg(whole % 60);
    }
    return amount +
           (offset.offsetS < 0 ? QStringLiteral(" behind this PC")
                               : QStringLiteral(" ahead of this PC")) +
           plusMinus;
}

QString ClockOffsetRecord(const ClockOffset& offset) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(offset.measuredAtMs, Qt::UTC);
    // The %+ forces a sign on the offset, which the parser's pattern requires.
    return QStringLiteral("%1 s \u00b1%2 s at %3")
        .arg(QString::asprintf("%+.3f", offset.offsetS))
        .arg(QString::asprintf("%.3f", offset.uncertaintyS))
        .arg(at.toString(Qt::ISODateWithMs));
}

std::optional<ClockOffset> ParseClockOffsetRecord(QStringView record) {
    static const QRegularExpression kRecord(
        QStringLiteral("^([+-][0-9]+(?:\\.[0-9]+)?) s \u00b1([0-9]+(?:\\.[0-9]+)?) s at (\\S+)$"));
    const QRegularExpressionMatch m = kRecord.match(record.trimmed().toString());
    if (!m.hasMatch())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(m.captured(3), Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    // precise stays false because the record does not carry it.
    ClockOffset offset;
    offset.valid = true;
    offset.offsetS = m.captured(1).toDouble();
    offset.uncertaintyS = m.captured(2).toDouble();
    offset.measuredAtMs = at.toMSecsSinceEpoch();
    return offset;
}

std::optional<ClockDrift> ClockDriftBetween(const ClockOffset& earlier, const ClockOffset& later) {
    if (!earlier.valid || !later.valid)
        return std::nullopt;
    const double days = double(later.measuredAtMs - earlier.measuredAtMs) / 86'400'000.0;
    // If the later reading is in fact the earlier one, days is negative and this returns nothing,
    // just as it does for readings under an hour apart.
    if (days < 1.0 / 24.0)
        return std::nullopt;
    // Example: -2.0 s and then -1.0 s two days later, each ±0.1 s, gives +0.5 ±0.1 s per day.
    return ClockDrift{(later.offsetS - earlier.offsetS) / days,
                      (later.uncertaintyS + earlier.uncertaintyS) / days};
}

} // namespace corvina
