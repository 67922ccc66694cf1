// Rows that do not fit the table: the logger writes as many values as its
// own outputs give, the table has a column for each output the program's
// configuration names. When the two differ the values land in the wrong
// columns, so such rows are counted and the first one is named.
#pragma once

#include "liverows.h"

#include <QString>

#include <optional>

namespace corvina {

class CLiveRowCheck {
public:
    explicit CLiveRowCheck(int dataColumns = 0) : m_nColumns(dataColumns) {}
    // A new table: forgets the count and the notice given.
    void Reset(int dataColumns);

    // Counts the row when its number of values (FieldCount) differs from the
    // data columns. Returns the notice for the first such row since Reset
    // ("rows carry 8 values, the table has 6 columns: retrieve the logger's
    // configuration"), nothing for every other row.
    std::optional<QString> Check(const LiveRow& row);

    qint64 Mismatches() const { return m_nMismatches; }
    // The notice given, empty before the first mismatch.
    QString Notice() const { return m_strNotice; }

private:
    int m_nColumns;
    qint64 m_nMismatches = 0;
    QString m_strNotice;
};

} // namespace corvina
