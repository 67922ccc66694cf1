// Checks of the tool's arguments that several commands share.
#pragma once

#include <QRegularExpression>
#include <QString>

namespace corvina {

// COM1 to COM255, the ports the program knows; COM0 and COM256 are no ports.
inline bool IsComPortName(const QString& name) {
    static const QRegularExpression kPort(QStringLiteral("^COM([1-9][0-9]{0,2})$"));
    const QRegularExpressionMatch m = kPort.match(name);
    return m.hasMatch() && m.captured(1).toInt() <= 255;
}

// The longest run `live --seconds` takes: a year. Longer runs are a usage
// error rather than a deadline that cannot be kept.
inline constexpr long long kMaxLiveSeconds = 366LL * 24 * 3600;

} // namespace corvina
