#include "newconfiguration.h"

namespace corvina {

LoggerConfig NewConfiguration(const LoggerConfig& current) {
    LoggerConfig defaults;
    ResetToDefaults(defaults);
    LoggerConfig fresh = current;
    static_cast<ConfigurationRecord&>(fresh) = defaults;
    // A link never chosen before (the program's first configuration) has no
    // bit rate yet: the default stands.
    if (fresh.Link.PortSpeed.isEmpty())
        fresh.Link.PortSpeed = defaults.Link.PortSpeed;
    return fresh;
}

} // namespace corvina
