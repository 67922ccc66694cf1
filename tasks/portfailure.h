// The message for a port that failed, naming the cause where the system
// tells it: a user without permission for the device learns which group to
// join, a port held by another program names that program.
#pragma once

#include "portdescription.h"
#include "serialport.h"

#include <QString>

namespace corvina {

// The message a task shows for a port failure:
//   - no permission (EACCES, EPERM): "No permission to open DEVICE. Add your
//     user to the group 'GROUP' (sudo adduser $USER GROUP) and log in again.",
//     GROUP being the device's owner group ("dialout" when it has none but
//     root);
//   - held by another program: "COM port used by another application", then
//     a line per holder found ("/dev/ttyACM0 is open in ModemManager
//     (process 812).") and, for ModemManager or brltty, how to keep it away;
//   - a network port (the device is its URL): the result's message, then a
//     line naming the cause (NetworkFailureCause);
//   - anything else: "Communication Error. Check PC baud rate setting,
//     please."
QString PortFailureMessage(const CSerialException& e,
                           const QString& procRoot = QStringLiteral("/proc"));

} // namespace corvina
