// corvinasetup-cli find: which bit rate the logger on a port answers at.
#pragma once

#include "commandline.h"

#include <QStringList>

namespace corvina {

extern const CommandSpec kFindCommand;

// find --port COMn [--json]: tries the link panel's bit rates with
// the service-mode handshake only and prints the one that answers (--json:
// a document, see FindJson, also when none did). Exits 0
// when one answered, else with the last try's result (1, 2, 5, 6); 64 on a
// usage error.
int FindSpeed(const QStringList& args);

} // namespace corvina
