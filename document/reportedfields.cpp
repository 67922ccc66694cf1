/*
 * Records which SentFields entries a logger's answers named. It runs the ordinary parser with a
 * callback that maps each reported (where, field) pair to its SentFields index and sets that flag.
 * Parse writes the values into the caller's configuration, while Feed parses into a throwaway one.
 * The flags accumulate across calls and are never cleared.
 */
#include "reportedfields.h"

#include "configcompare.h"
#include "configparser.h"

#include <QHash>

namespace corvina {

namespace {

// "AIN12 RANGE" -> its index in SentFields, the same for every configuration.
const QHash<QString, size_t>& SentFieldIndex() {
    // Built once from a default LoggerConfig. Every label maps to its position in that list.
    static const QHash<QString, size_t> index = [] {
        QHash<QString, size_t> map;
        const std::vector<SentField> fields = SentFields(LoggerConfig{});
        for (size_t i = 0; i < fields.size(); ++i)
            map.insert(FieldLabel({fields[i].where, fields[i].field}), i);
        return map;
    }();
    return index;
}

} // namespace

int CReportedFields::Parse(LoggerConfig& cfg, QByteArrayView answer) {
    const QHash<QString, size_t>& index = SentFieldIndex();
    // Sized on the first call. Labels the parser names that are not in the index are ignored by
    // the callback.
    if (m_Reported.empty())
        m_Reported.assign(size_t(index.size()), false);
    m_bFed = true;
    const NamedFieldSink named = [&](const QString& where, const QString& field) {
        const auto at = index.constFind(FieldLabel({where, field}));
        if (at != index.constEnd())
            m_Reported[*at] = true;
    };
    return ParseConfigScript(cfg, answer, &named);
}

void CReportedFields::Feed(QByteArrayView answer) {
    LoggerConfig scratch;
    Parse(scratch, answer);
}

bool CReportedFields::IsReported(size_t index) const {
    return index < m_Reported.size() && m_Reported[index];
}

} // namespace corvina
