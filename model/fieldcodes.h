// The codes that stand for a value on the logger's lines: the analog ranges
// and the digital input types. Every reader and writer of a configuration,
// and the sensor catalogue, takes them from here.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace corvina {

// The analog ranges in mV, "2500" (code 1) down to "19" (code 8).
inline constexpr int kAnalogRangeCodes = 8;

// The range text ("625") of a code 1-8; nothing for any other code.
std::optional<QString> AnalogRangeOfCode(int code);
// The code 1-8 of a range text; nothing for a text that is not a range.
std::optional<int> AnalogRangeCode(QStringView range);

// How a digital input counts: "FREQ", "COUNT" or "TIME". On a channel line
// the type is the field of its letter ('F', 'C', 'T') set to 1; the sensor
// catalogue spells it "freq", "count" or "time".
struct DigitalTypeCode {
    const char* type;   // as the model and the forms hold it
    char letter;        // the field letter on the line
    const char* inFile; // the sensor catalogue's word
};

inline constexpr DigitalTypeCode kDigitalTypes[] = {
    {"FREQ", 'F', "freq"},
    {"COUNT", 'C', "count"},
    {"TIME", 'T', "time"},
};

// The entry of a type ("COUNT"), of a field letter ('C'), or of a catalogue
// word ("count"); nullptr for anything else.
const DigitalTypeCode* DigitalTypeOf(QStringView type);
const DigitalTypeCode* DigitalTypeOfLetter(QChar letter);
const DigitalTypeCode* DigitalTypeOfFileWord(QStringView word);

} // namespace corvina
