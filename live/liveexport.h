// The live table's rows as text: "Save Rows As..." writes what the table
// holds as a CSV file, and Edit > Copy puts selected rows on the clipboard,
// tab-separated. Both write a header of the table's captions first and go
// through the one CCsvWriter.
#pragma once

#include "livetablemodel.h"

#include <QList>
#include <QString>

namespace corvina {

// Writes the header and every row the table holds, oldest first (the order a
// recording has), as CSV (comma, CR LF). The file is replaced only by a
// complete new one. False, with the system's reason in *error, when it
// could not be written.
bool SaveLiveRows(const CLiveTableModel& model, const QString& path, QString* error);

// The header and the given table rows (row 0 is the top row), in the order
// given, tab-separated with LF line ends: what a spreadsheet pastes as
// cells. Rows out of range are left out.
QString LiveRowsText(const CLiveTableModel& model, const QList<int>& rows);

} // namespace corvina
