#include "newconfiguration.h"

namespace corvina {

LoggerConfig NewConfiguration(const LoggerConfig& current) {
    LoggerConfig fresh;
    ResetToDefaults(fresh);
    fresh.Link.PortName = current.Link.PortName;
    // A configuration never made before (the program's first) has no bit
    // rate yet: the default stands.
    if (!current.Link.PortSpeed.isEmpty())
        fresh.Link.PortSpeed = current.Link.PortSpeed;
    fresh.Link.SetSystemTime = current.Link.SetSystemTime;
    fresh.Sensors = current.Sensors;
    fresh.PortPresence = current.PortPresence;
    return fresh;
}

} // namespace corvina
