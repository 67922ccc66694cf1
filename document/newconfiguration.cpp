#include "newconfiguration.h"

namespace corvina {

LoggerConfig NewConfiguration(const LoggerConfig& current) {
    LoggerConfig fresh;
    ResetToDefaults(fresh);
    fresh.Link.PortName = current.Link.PortName;
    fresh.Link.PortSpeed = current.Link.PortSpeed;
    fresh.Link.SetSystemTime = current.Link.SetSystemTime;
    fresh.Sensors = current.Sensors;
    fresh.PortPresence = current.PortPresence;
    return fresh;
}

} // namespace corvina
