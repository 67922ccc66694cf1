/*
 * Shows a CLiveRowStore as a Qt table whose captions are Date, Time and the data columns, with the
 * newest row on top. Every change to the store is wrapped in the model's reset, remove or insert
 * notifications, so attached views stay in step. View rows map to store indexes through
 * StoreIndex, and dropping the store's oldest rows removes the view's bottom rows.
 */
#include "livetablemodel.h"

namespace corvina {

CLiveTableModel::CLiveTableModel(QObject* parent) : QAbstractTableModel(parent) {
    m_captions = {QStringLiteral("Date"), QStringLiteral("Time")};
}

void CLiveTableModel::SetDataColumns(const QStringList& captions) {
    beginResetModel();
    // Every row is cleared, since stored rows were cut to the old column count.
    m_captions = QStringList{QStringLiteral("Date"), QStringLiteral("Time")} + captions;
    m_store.Clear();
    endResetModel();
}

void CLiveTableModel::RemoveAllRows() {
    if (m_store.IsEmpty())
        return;
    beginRemoveRows({}, 0, rowCount() - 1);
    m_store.Clear();
    endRemoveRows();
}

void CLiveTableModel::RemoveBottomRows(qsizetype n) {
    // A negative n, which SetCapacity passes when the table is below its bound, does nothing.
    n = qMin(n, m_store.Size());
    if (n <= 0)
        return;
    const int rows = rowCount();
    beginRemoveRows({}, rows - static_cast<int>(n), rows - 1);
    m_store.DropOldest(n);
    endRemoveRows();
}

void CLiveTableModel::SetCapacity(qsizetype rows) {
    // Rows are removed through the model first so views hear of it; the store then finds nothing
    // over. 150 rows set to 100 remove 50; 0 counts as 1, as in the store.
    RemoveBottomRows(m_store.Size() - qMax<qsizetype>(1, rows));
    m_store.SetCapacity(rows);
}

qsizetype CLiveTableModel::InsertRowsOnTop(const QList<LiveRow>& rows) {
    if (rows.isEmpty())
        return 0;
    const int dataColumns = columnCount() - kFirstDataColumn;
    // Of a batch larger than the table only its newest rows can stay.
    const qsizetype skip = qMax<qsizetype>(0, rows.size() - m_store.Capacity());
    const qsizetype adding = rows.size() - skip;
    const qsizetype drop = qMax<qsizetype>(0, m_store.Size() + adding - m_store.Capacity());
    // Removing before appending keeps the store within its bound, since Append drops nothing.
    RemoveBottomRows(drop);
    beginInsertRows({}, 0, static_cast<int>(adding) - 1);
    for (qsizetype k = skip; k < rows.size(); ++k)
        m_store.Append(rows[k], dataColumns);
    endInsertRows();
    // Only old rows removed are counted, not the skipped rows of the batch.
    return drop;
}

QString CLiveTableModel::Cell(int row, int column) const {
    // A negative column goes on to the store, which gives an empty cell for it.
    if (row < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return m_store.Cell(StoreIndex(row), column);
}

QStringList CLiveTableModel::RowCells(int row) const {
    return m_store.RowCells(StoreIndex(row), columnCount());
}

int CLiveTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_store.Size());
}

int CLiveTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_captions.size());
}

Qt::Alignment CLiveTableModel::ColumnAlignment(int column) const {
    return (column < kFirstDataColumn ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
}

QVariant CLiveTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return Cell(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ColumnAlignment(index.column()));
    return {};
}

QVariant CLiveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_captions.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_captions[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ColumnAlignment(section));
    return {};
}

} // namespace corvina
