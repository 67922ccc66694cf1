// corvinasetup-cli convert: a configuration file read into a new configuration and saved.
#pragma once

#include "commandline.h"

#include <QStringList>

namespace corvina {

extern const CommandSpec kConvertCommand;

// convert IN OUT: OUT "-" is standard output. kExitUsage, kExitNoInput when IN cannot be read,
// kExitCantCreate when OUT is not written.
int Convert(const QStringList& args);

} // namespace corvina
