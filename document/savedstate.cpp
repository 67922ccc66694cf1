/*
 * Keeps the encoded script of the last saved state and compares a later configuration's script
 * with it byte for byte. A configuration that cannot be encoded is held, and compared, as nothing,
 * so it always differs.
 */
#include "savedstate.h"

#include "configscript.h"

namespace corvina {

namespace {
std::optional<QByteArray> ScriptOf(const LoggerConfig& cfg) {
    EncodedScript script = EncodeConfigScript(cfg);
    if (!script.ok())
        return std::nullopt;
    return std::move(script.bytes);
}
} // namespace

void CSavedState::Take(const LoggerConfig& cfg) {
    m_script = ScriptOf(cfg);
}

bool CSavedState::Differs(const LoggerConfig& cfg) const {
    if (!m_script)
        return true;
    const std::optional<QByteArray> now = ScriptOf(cfg);
    return !now || *now != *m_script;
}

} // namespace corvina
