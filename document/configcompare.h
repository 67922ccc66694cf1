// Comparing two configurations the way the logger sees them.
//
// Only what a send writes is compared, and each value as the send writes it:
// two configurations that would put the same lines on the wire have no
// difference, whatever else they hold (a sensor name behind an output's
// input, a range text the logger has no code for, the serial number, the
// firmware, the clock, the driver list, Vref, the modem's own number).
//
// A field is named as the forms name it: where it lives ("AIN12", "DIN3",
// "IIN5", "SIN2", "OUT3", "EWS4", "P4", "SMS2", "System", "Modem") and its
// column caption or script key ("RANGE", "T16", "A0", "SmsNumber",
// "MeasInterval", "ModemMode"). Values are shown as the forms show them
// ("625" for the range code 3, "P4", "O7", "COM2", "UNIP", "EMAIL").
#pragma once

#include "loggerconfig.h"

#include <QString>

#include <vector>

namespace corvina {

class CReportedFields;

// One value of a sent line. wire is the value's text in the line; shown is
// what the forms show for it.
struct SentField {
    QString where;
    QString field;
    QString wire;
    QString shown;
};

// Every field a send writes, in the order of a configuration file. The list
// has the same length and the same where/field for every configuration.
std::vector<SentField> SentFields(const LoggerConfig& cfg);

struct FieldDifference {
    QString where;
    QString field;
    QString first;  // shown value in the first configuration
    QString second; // shown value in the second
};

struct FieldName {
    QString where;
    QString field;
};

struct ConfigComparison {
    std::vector<FieldDifference> differences;
    // Fields of the second configuration that its logger did not report:
    // never counted as differences.
    std::vector<FieldName> notReported;
    bool Same() const { return differences.empty(); }
};

// Compares first with second over SentFields. When secondReported is given,
// second was read from a logger and a field that none of its answers named
// goes to notReported instead of being compared.
ConfigComparison CompareConfigs(const LoggerConfig& first, const LoggerConfig& second,
                                const CReportedFields* secondReported = nullptr);

// d with the values of a secret field (the SIM PIN, the passwords) shown
// as "••••", changed or not; d itself for every other field.
FieldDifference MaskedDifference(const FieldDifference& d);

// `AIN12 RANGE: "625" -> "1250"`: the first value before the arrow. Secret
// values are masked unless showSecrets.
QString DifferenceLine(const FieldDifference& d, bool showSecrets = false);
// `AIN12 RANGE`
QString FieldLabel(const FieldName& f);

} // namespace corvina
