/*
 * Compares each row's value count with the column count set at construction or by Reset. It counts
 * every mismatch but returns the notice only for the first, so the caller shows it once per table.
 */
#include "livemismatch.h"

#include "livemessages.h"

namespace corvina {

void CLiveRowCheck::Reset(int dataColumns) {
    m_nColumns = dataColumns;
    m_nMismatches = 0;
    m_strNotice.clear();
}

std::optional<QString> CLiveRowCheck::Check(const LiveRow& row) {
    if (row.FieldCount == m_nColumns)
        return std::nullopt;
    if (m_nMismatches++ > 0)
        return std::nullopt;
    m_strNotice = QString::fromLatin1(kLiveMismatch).arg(row.FieldCount).arg(m_nColumns);
    return m_strNotice;
}

} // namespace corvina
