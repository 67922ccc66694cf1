// corvinasetup-cli live: the program's live task on the command line.
#pragma once

#include "commandline.h"

#include <QStringList>

namespace corvina {

extern const CommandSpec kLiveCommand;

// live --port COMn [--speed BPS] [--config FILE] [--seconds N] [--csv FILE]
//
// Listens to the rows the logger writes, with the columns of FILE's output
// channels (a new configuration's without it). Standard output gets the
// header (Date, Time, the data columns) and one line per row, tab-separated,
// each flushed as it comes; --csv FILE also records the rows as the live form
// does. Ends after N seconds, at SIGINT or SIGTERM, or when standard output
// is closed, with 0; sends nothing to the logger. A port failure prints the
// logger tasks' message and exits 5 (held by another program) or 6; usage
// errors kExitUsage, an unreadable FILE kExitNoInput, a recording that cannot
// start kExitCantCreate.
int Live(const QStringList& args);

} // namespace corvina
