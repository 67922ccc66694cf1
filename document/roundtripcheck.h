// Whether a configuration reads back as it is written.
//
// A file or a send carries the configuration as lines; what matters is that
// those lines, read by this program's reader (and by the logger, which drops
// the same characters), give the same lines again. A field that no line
// carries (the sensor name behind an output's input, say) is no difference.
// The reading rules are not questioned here: a text holding another key
// ("Weir SN 4" holds "SN ") or a character the reader drops ("Zürich") is
// refused before it is saved or sent.
#pragma once

#include "loggerconfig.h"

#include <QString>

#include <optional>

namespace corvina {

struct RoundTripProblem {
    int kind = 0;    // the line kind (see ConfigScriptLayout)
    int channel = 0; // 1-based for channel lines, else 0
    QString where;   // as the comparison names it: "System", "Modem", "OUT3" ...
    QString field;   // "Name", "N", ...
    QString value;   // the value as the forms hold it
    // `Name: "Weir SN 4" would be read as the serial number: a text may not
    // contain "SN "`: the field, its value and why.
    QString message;
};

// Writes cfg's lines, reads them into a fresh configuration and writes that
// again; the first line that does not come back the same is the problem.
// Nothing when every line comes back. A configuration whose lines cannot be
// written at all is left to the writer's own message.
std::optional<RoundTripProblem> CheckRoundTrip(const LoggerConfig& cfg);

} // namespace corvina
