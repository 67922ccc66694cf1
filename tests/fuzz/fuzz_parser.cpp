// Any bytes, as a logger answer: must never crash, hang or read out of bounds,
// and whatever it stores must still make a script that can be built.
#include "configparser.h"
#include "configscript.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static corvina::LoggerConfig defaults = [] {
        corvina::LoggerConfig cfg;
        corvina::ResetToDefaults(cfg);
        return cfg;
    }();
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    corvina::LoggerConfig cfg = defaults;
    corvina::ParseConfigScript(cfg, text);
    // The same text again, telling which fields it named.
    corvina::LoggerConfig named = defaults;
    const corvina::NamedFieldSink sink = [](const QString&, const QString&) {};
    corvina::ParseConfigScript(named, text, &sink);
    (void)corvina::EncodeConfigScript(cfg);
    for (int kind = corvina::kFirstLineKind; kind <= corvina::kLastLineKind; ++kind)
        (void)corvina::BuildScriptLine(cfg, kind, 1);
    return 0;
}
