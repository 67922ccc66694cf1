// restore SN REV --port COMn [...]: a version of the station history sent
// back to its logger.
#pragma once

#include "loggerconfig.h"

#include <QByteArray>
#include <QStringList>

namespace corvina {

// Sends script to the logger SN with the rest of the arguments (send's
// options); returns the exit status. The sender reads a backup first and
// refuses a logger whose serial number is another.
using RestoreSender = int (*)(const QString& serialNumber, const QByteArray& script,
                              const QStringList& args);

// Takes SN and REV, reads the version from the history (--history DIR, else
// the default) and hands it to send. 64 on a usage error, 66 when the
// version cannot be read.
int Restore(const QStringList& args, RestoreSender send);

} // namespace corvina
