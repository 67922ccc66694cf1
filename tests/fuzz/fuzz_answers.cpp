// Any bytes, as what a logger sends back to a retrieve: cut into reads as the
// line would deliver them, collected in the answer buffer, then read as the
// serial driver list and as configuration lines. Must never crash, hang or
// read out of bounds; the driver list stays within its table and the
// configuration can still be written.
#include "commandexchange.h"
#include "configparser.h"
#include "configscript.h"
#include "loggertasks.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const corvina::LoggerConfig defaults = [] {
        corvina::LoggerConfig cfg;
        corvina::ResetToDefaults(cfg);
        return cfg;
    }();
    if (size < 1)
        return 0;
    // The first byte sets how much one read delivers (1 to 256 bytes).
    const int readSize = int(data[0]) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int length = int(size - 1);

    auto answer = std::make_unique<corvina::CReceiveBuffer>();
    answer->Clear();
    for (int at = 0; at < length; at += readSize)
        answer->AppendAnswerBytes(bytes + at, std::min(readSize, length - at));
    const QByteArrayView text = answer->Text();
    if (text.size() >= corvina::kReceiveBufferSize)
        __builtin_trap(); // the buffer keeps its terminating zero

    corvina::LoggerConfig cfg = defaults;
    corvina::FillSerialDriverTable(cfg, text);
    corvina::ParseConfigScript(cfg, text);
    (void)corvina::EncodeConfigScript(cfg);
    return 0;
}
