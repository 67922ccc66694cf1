// Which fields a logger's answers named.
//
// A retrieve starts from fixed values and lets the answers overwrite them, so
// its result alone cannot tell a field the logger reported from one it left
// out. CReportedFields parses the same answers into two probe configurations
// whose every sent field (see SentFields) starts with a different value on
// the wire; a field that ends up the same in both was written by an answer.
// The parser itself and what it stores stay as they are.
#pragma once

#include "loggerconfig.h"

#include <QByteArrayView>

#include <array>
#include <vector>

namespace corvina {

class CReportedFields {
public:
    CReportedFields();

    // Feeds one answer, exactly as it is handed to ParseConfigScript.
    void Feed(QByteArrayView answer);
    // True once Feed was called: only then does IsReported mean anything.
    bool Recorded() const { return m_bFed; }

    // True when the answers fed so far named the field at index (an index
    // into SentFields).
    bool IsReported(size_t index) const;

    // The probe configuration of variant 0 or 1 before any answer: every sent
    // field holds a value whose wire text differs between the two.
    static LoggerConfig Probe(int variant);

private:
    std::array<LoggerConfig, 2> m_Probes;
    bool m_bFed = false;
    std::vector<bool> m_Reported; // by SentFields index, updated by Feed
};

} // namespace corvina
