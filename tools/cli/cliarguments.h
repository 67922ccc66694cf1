// Checks of the tool's arguments that several commands share.
#pragma once

#include <QRegularExpression>
#include <QString>

namespace corvina {

// The longest run `live --seconds` takes: a year. Longer runs are a usage
// error rather than a deadline that cannot be kept.
inline constexpr long long kMaxLiveSeconds = 366LL * 24 * 3600;

} // namespace corvina
