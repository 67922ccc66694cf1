// corvinasetup-cli send: a configuration file sent to the logger, and the
// sending of a history version for restore.
#pragma once

#include "commandline.h"

#include <QByteArray>
#include <QStringList>

namespace corvina {

extern const CommandSpec kSendCommand;

// send FILE --port COMn [...]: the backup read, the send and the verify read
// as one job. Exits kExitNoInput when FILE cannot be read or would not read
// back the same, else as SendConfiguration does.
int Send(const QStringList& args);

// The rest of restore's arguments, after SN and REV: send's options. Sends
// script to the logger SN, with a backup read first that refuses a logger
// whose serial number is another. Fits RestoreSender.
int RestoreVersion(const QString& serialNumber, const QByteArray& script, const QStringList& args);

} // namespace corvina
