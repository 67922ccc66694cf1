// restore SN REV --port COMn [...]: a version of the station history sent
// back to its logger.
#pragma once

#include "commandline.h"
#include "loggerconfig.h"

#include <QByteArray>
#include <QStringList>

namespace corvina {

// Sends script to the logger SN with the rest of the arguments (send's
// options); returns the exit status. The sender reads a backup first and
// refuses a logger whose serial number is another.
using RestoreSender = int (*)(const QString& serialNumber, const QByteArray& script,
                              const QStringList& args);

extern const CommandSpec kRestoreCommand;

// Takes SN and REV, reads the version from the history (--history DIR, else
// the default) and hands it to send. kExitUsage on a usage error,
// kExitNoInput when the version cannot be read. --help is send's, called
// with "--help" alone.
int Restore(const QStringList& args, RestoreSender send);

} // namespace corvina
