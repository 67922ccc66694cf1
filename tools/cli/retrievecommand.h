// corvinasetup-cli retrieve: the logger's configuration saved as a file.
#pragma once

#include "commandline.h"

#include <QStringList>

namespace corvina {

extern const CommandSpec kRetrieveCommand;

// retrieve OUT --port COMn [...]: OUT is replaced only by a complete configuration; --info prints
// the logger's identity, --json as JSON. Exits with the task's result, kExitCantCreate when OUT is
// not written.
int Retrieve(const QStringList& args);

} // namespace corvina
