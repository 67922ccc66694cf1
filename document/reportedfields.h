// Which fields a logger's answers named.
//
// A retrieve starts from fixed values and lets the answers overwrite them, so
// its result alone cannot tell a field the logger reported from one it left
// out. CReportedFields parses each answer once, as the retrieve does, and
// keeps the fields the parser says the answer set (see NamedFieldSink).
#pragma once

#include "loggerconfig.h"

#include <QByteArrayView>

#include <vector>

namespace corvina {

class CReportedFields {
public:
    // Parses answer into cfg exactly as ParseConfigScript does, and keeps
    // the fields it named. Returns what ParseConfigScript returns.
    int Parse(LoggerConfig& cfg, QByteArrayView answer);
    // Keeps the fields answer names, without keeping its values.
    void Feed(QByteArrayView answer);
    // True once an answer was parsed or fed: only then does IsReported mean
    // anything.
    bool Recorded() const { return m_bFed; }

    // True when the answers so far named the field at index (an index into
    // SentFields).
    bool IsReported(size_t index) const;

private:
    bool m_bFed = false;
    std::vector<bool> m_Reported; // by SentFields index
};

} // namespace corvina
