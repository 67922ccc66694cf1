// corvinasetup-cli ports: the COM ports that can be opened now.
#pragma once

#include "commandline.h"

#include <QStringList>

namespace corvina {

extern const CommandSpec kPortsCommand;

// ports [--verbose] [--json]: one port a line, or with --verbose each port's description and who
// holds it (ports held by another program too). kExitUsage on other arguments.
int Ports(const QStringList& args);

} // namespace corvina
