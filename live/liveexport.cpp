/*
 * Builds the whole CSV file in memory and hands it to WriteFileSafely in a single call. The
 * clipboard text is built as one string. Captions come from the model; the file reads rows from
 * the row store, the copy reads them through the model's table rows.
 */
#include "liveexport.h"

#include "csvwriter.h"
#include "safewrite.h"

namespace corvina {

bool SaveLiveRows(const CLiveTableModel& model, const QString& path, QString* error) {
    QByteArray bytes;
    const CCsvWriter writer = CCsvWriter::File();
    const CLiveRowStore& store = model.Store();
    const int columns = model.columnCount();
    bytes += writer.Utf8Line(model.Captions());
    for (qsizetype k = 0; k < store.Size(); ++k)
        bytes += writer.Utf8Line(store.RowCells(k, columns));
    return WriteFileSafely(path, bytes, {}, error);
}

QString LiveRowsText(const CLiveTableModel& model, const QList<int>& rows) {
    const CCsvWriter writer = CCsvWriter::TabSeparated();
    QString text = writer.Line(model.Captions());
    for (int row : rows)
        if (row >= 0 && row < model.rowCount())
            text += writer.Line(model.RowCells(row));
    return text;
}

} // namespace corvina
