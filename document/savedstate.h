// Whether the configuration differs from the one last opened or saved.
//
// The comparison is made on the configuration script the model would write
// (EncodeConfigScript): only what a file carries counts, so a value changed
// and then changed back is no change, and fields a file never holds (serial
// number, firmware version, the clock texts, the port table) do not count.
#pragma once

#include "loggerconfig.h"

#include <QByteArray>

#include <optional>

namespace corvina {

class CSavedState {
public:
    // Takes cfg as it is now as the saved state: after a new configuration,
    // after a file was read and after a file was written.
    void Take(const LoggerConfig& cfg);

    // True when cfg would be written differently from the saved state. A
    // configuration that cannot be written at all (a text a file cannot hold)
    // always differs, and so does any configuration before the first Take.
    bool Differs(const LoggerConfig& cfg) const;

private:
    // The saved script; empty when there is none or it could not be written.
    std::optional<QByteArray> m_script;
};

} // namespace corvina
