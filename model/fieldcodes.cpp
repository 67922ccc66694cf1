/*
 * Translates between the logger's analog range codes and their millivolt texts, and finds a
 * digital input type by its model name, its line letter or its catalogue word. Each lookup scans a
 * constant table in order, comparing exactly (case matters), and reports a miss as nothing or
 * nullptr.
 */
#include "fieldcodes.h"

namespace corvina {

namespace {

const char* const kAnalogRanges[kAnalogRangeCodes] = {"2500", "1250", "625", "312",
                                                      "156",  "78",   "39",  "19"};

} // namespace

std::optional<QString> AnalogRangeOfCode(int code) {
    if (code < 1 || code > kAnalogRangeCodes)
        return std::nullopt;
    // Codes are 1-based: code 3 reads entry 2, "625".
    return QString::fromLatin1(kAnalogRanges[code - 1]);
}

std::optional<int> AnalogRangeCode(QStringView range) {
    // The position found plus one is the code, so "2500" gives 1 and "19" gives 8.
    for (int i = 0; i < kAnalogRangeCodes; ++i) {
        if (range == QLatin1String(kAnalogRanges[i]))
            return i + 1;
    }
    return std::nullopt;
}

const DigitalTypeCode* DigitalTypeOf(QStringView type) {
    for (const DigitalTypeCode& code : kDigitalTypes) {
        if (type == QLatin1String(code.type))
            return &code;
    }
    return nullptr;
}

const DigitalTypeCode* DigitalTypeOfLetter(QChar letter) {
    for (const DigitalTypeCode& code : kDigitalTypes) {
        if (letter == QLatin1Char(code.letter))
            return &code;
    }
    return nullptr;
}

const DigitalTypeCode* DigitalTypeOfFileWord(QStringView word) {
    for (const DigitalTypeCode& code : kDigitalTypes) {
        if (word == QLatin1String(code.inFile))
            return &code;
    }
    return nullptr;
}

} // namespace corvina
