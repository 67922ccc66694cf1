// The rows of the live table: Date, Time and the data columns, newest row on
// top. Rows only ever arrive at the top; the rows themselves live in a
// CLiveRowStore, which keeps the newest Capacity() of them compactly. A batch
// that would go beyond it first removes the oldest rows at the bottom, in one
// step per batch.
#pragma once

#include "liverows.h"
#include "liverowstore.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace corvina {

class CLiveTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kDateColumn = 0;
    static constexpr int kTimeColumn = 1;
    static constexpr int kFirstDataColumn = 2;

    explicit CLiveTableModel(QObject* parent = nullptr);

    // Date and Time, then these data columns; removes every row.
    void SetDataColumns(const QStringList& captions);
    // Removes every row; the columns stay.
    void RemoveAllRows();
    // Adds rows given in order of arrival: the last one ends up on top. A row
    // with more values than the table has data columns shows the first ones;
    // one with fewer leaves the other cells empty. When the table would hold
    // more than Capacity() rows, the oldest are removed first (signalled as
    // one removal at the bottom); returns how many were removed.
    qsizetype InsertRowsOnTop(const QList<LiveRow>& rows);

    // The most rows the table keeps (CLiveRowStore::kDefaultCapacity unless
    // set); lowering it removes the oldest rows beyond it at once.
    qsizetype Capacity() const { return m_store.Capacity(); }
    void SetCapacity(qsizetype rows);

    // The text of a cell; row 0 is the top (newest) row.
    QString Cell(int row, int column) const;
    // Every cell of a row, one per column; row 0 is the top row.
    QStringList RowCells(int row) const;
    QStringList Captions() const { return m_captions; }
    // The rows oldest first, as the store keeps them.
    const CLiveRowStore& Store() const { return m_store; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    Qt::Alignment ColumnAlignment(int column) const;
    qsizetype StoreIndex(int row) const { return m_store.Size() - 1 - row; }
    void RemoveBottomRows(qsizetype n);

    QStringList m_captions;
    CLiveRowStore m_store;
};

} // namespace corvina
