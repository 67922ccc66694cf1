// The text of a number box: how a typed text is read and how a stored value
// is shown.
//
// A box holds one number and nothing else. Blanks around it are allowed; the
// decimal sign may be a point or a comma ("2,5" is 2.5), never both, and at
// most one of them. Anything left over ("2x", "1.2.3", "2 5") makes the text
// no number at all, so the form can refuse it instead of storing a part of it.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace corvina {

// A finite number: optional sign, digits with an optional decimal sign and
// fraction, an optional exponent ("1e-05"). Nothing for any other text, for
// "inf" and "nan", and for a value beyond the double range.
std::optional<double> ParseNumberText(const QString& text);

// A number as a float field stores it: ParseNumberText's, nothing beyond the
// float range (it would be stored as infinity).
std::optional<float> ParseFloatText(const QString& text);

// A whole number: optional sign and decimal digits. Values beyond 64 bits
// saturate, so they fail any range a field has. Nothing for any other text.
std::optional<int64_t> ParseIntegerText(const QString& text);

// The shortest text that reads back as exactly value ("1.234567", "2500",
// "1e-05"); ParseNumberText of it gives the same float.
QString FloatFieldText(float value);

} // namespace corvina
