// corvinasetup-cli clock: how far the logger's clock is from this PC's, and
// setting it to the second.
#pragma once

#include "commandline.h"

#include <QStringList>

namespace corvina {

class CTaskHost;

extern const CommandSpec kClockCommand;

// clock --port COMn [--speed BPS] [--precise] [--set] [--json] [--log FILE]
//       [--history DIR | --no-history]
//
// Prints the logger's clock and its offset from this PC's with the offset's
// uncertainty; --precise repeats the reading until the logger's second
// changes (about a second longer, ten times as exact). --set then sets the
// logger's clock to this PC's with the date and time lines a send uses,
// alone in a service session, and reads it back; the setting is recorded in
// the station history (an unchanged version of the logger, see
// clocksetrecord.h) unless told --no-history. --json prints one JSON
// document instead. Exits as the logger commands do; the task's messages go
// through host.
int Clock(const QStringList& args, CTaskHost& host);

} // namespace corvina
