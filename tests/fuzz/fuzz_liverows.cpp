// Any bytes, as the value rows a logger writes while it measures: cut into
// reads, split into lines and read into table rows. Must never crash, hang or
// read out of bounds; the pending text stays bounded and every row has one
// cell per column.
#include "liverows.h"

#include <cstddef>
#include <cstdint>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first byte sets the read size (1 to 256 bytes), the second the
    // separator (blank, comma or none) and the number of columns (0 to 84).
    const int readSize = int(data[0]) + 1;
    const int choice = data[1];
    const std::optional<char> separator = choice % 3 == 0   ? std::optional<char>(' ')
                                          : choice % 3 == 1 ? std::optional<char>(',')
                                                            : std::nullopt;
    const int columns = choice / 3;
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    const int length = int(size - 2);

    corvina::CLiveLineSplitter splitter;
    for (int at = 0; at < length; at += readSize) {
        const QString text =
            corvina::LiveTextFromBytes(QByteArrayView(bytes + at, std::min(readSize, length - at)));
        for (const corvina::LiveLine& line : splitter.Append(text)) {
            if (line.Text.size() > corvina::kLiveLineMaxChars)
                __builtin_trap();
            if (line.TooLong)
                continue;
            if (const auto row = corvina::ParseLiveRow(line.Text, separator, columns)) {
                if (row->Values.size() != columns)
                    __builtin_trap();
            }
        }
        // What waits for its line end never grows past one line and its CR.
        if (splitter.Pending().size() > corvina::kLiveLineMaxChars + 1)
            __builtin_trap();
    }
    return 0;
}
