// corvinasetup-cli reset: the logger reset to its factory configuration.
#pragma once

#include "commandline.h"

#include <QStringList>

namespace corvina {

extern const CommandSpec kResetCommand;

// reset --port COMn [--backup DIR] [...]: exits with the task's result, or the backup's
// (kExitCantCreate when the copy is not written; the reset does not start then).
int Reset(const QStringList& args);

} // namespace corvina
