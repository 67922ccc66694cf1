/*
 * Turns the text of a number box into a value, and a float back into text. Each text is first
 * checked whole against a pattern, so a partly numeric text is refused instead of being cut short.
 * Only then do ScanDouble or ScanInteger convert it. The float reader builds on the double reader,
 * and FloatFieldText goes the other way with std::to_chars.
 */
#include "numbertext.h"

#include "cnumbers.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

namespace corvina {

namespace {

// The text with its blanks trimmed and a comma decimal sign turned into a
// point; nothing when it holds both signs or more than one comma.
std::optional<QString> Normalised(const QString& text) {
    QString t = text.trimmed();
    const qsizetype commas = t.count(u',');
    // "1,234.5" has a comma and a point, and "1,2,3" has two commas; both give nothing.
    if (commas > 1 || (commas == 1 && t.contains(u'.')))
        return std::nullopt;
    t.replace(u',', u'.');
    return t;
}

} // namespace

std::optional<double> ParseNumberText(const QString& text) {
    // The pattern accepts "2." and ".5", but a lone "." is refused: the first choice needs a
    // leading digit, the second a digit after the point.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const std::optional<QString> t = Normalised(text);
    if (!t || !number.match(*t).hasMatch())
        return std::nullopt;
    const std::optional<double> value = ScanDouble(*t);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::optional<float> ParseFloatText(const QString& text) {
    const std::optional<double> value = ParseNumberText(text);
    // For example, "1e39" is above the float maximum of about 3.4e38 and gives nothing.
    if (!value || std::fabs(*value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(*value);
}

std::optional<int64_t> ParseIntegerText(const QString& text) {
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    // No comma is normalised here, so "2,0" is not a whole number.
    const QString t = text.trimmed();
    if (!integer.match(t).hasMatch())
        return std::nullopt;
    return ScanInteger(t);
}

QString FloatFieldText(float value) {
    char buffer[64];
    // Without a format argument, to_chars writes the shortest text that reads back exactly; it
    // writes no terminator, so the length comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace corvina
