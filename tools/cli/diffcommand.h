// corvinasetup-cli diff: the fields a send would write differently.
#pragma once

#include "commandline.h"

#include <QStringList>

namespace corvina {

extern const CommandSpec kDiffCommand;

// diff A B, or diff A --port COMn: one line per field on standard output (A's value first), or
// --json. Exits as diff(1): kDiffSame, kDiffDifferent, kDiffTrouble for every failure, usage errors
// included.
int Diff(const QStringList& args);

} // namespace corvina
