// What the live plot draws: the points of chosen columns over time, and the
// few of them a line of so many pixels can show.
//
// A plot of a long run holds up to the table's 100,000 rows per column, far
// more than the plot has pixel columns. DecimateMinMax keeps, for every
// pixel column, the lowest and the highest point that falls in it, in the
// order they came: the drawn line looks as the full one would (every peak
// and trough is there) and costs at most two points a pixel column, so a
// million rows draw as fast as a thousand.
#pragma once

#include "liverowstore.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace corvina {

// Points sorted by x (time). Returns them all when there are at most
// 2 * buckets of them; otherwise the first and the last point and, for each
// of `buckets` equal slices of the x range, its lowest and highest point in
// the order of x. Never more than 2 * buckets + 2 points.
QList<QPointF> DecimateMinMax(const QPointF* points, qsizetype count, int buckets);
inline QList<QPointF> DecimateMinMax(const std::vector<QPointF>& points, int buckets) {
    return DecimateMinMax(points.data(), static_cast<qsizetype>(points.size()), buckets);
}

// The time of a row as milliseconds since the epoch (local time): its Date
// "dd.MM.yyyy" (two-digit years are 20xx) and Time "hh:mm:ss" as the logger
// writes them. Nothing when either does not read as one.
std::optional<qint64> LiveRowTimeMs(QStringView date, QStringView time);

// A value cell as a number ("21.4", "-3", "1e3"); nothing for text.
std::optional<double> LiveValue(QStringView cell);

// The points of the plotted columns, oldest first, each column holding at
// most `capacity` points (the oldest go first, in batches). Rows whose time
// does not read, and cells that are not numbers, give no point.
class CLivePlotData {
public:
    explicit CLivePlotData(qsizetype capacity = CLiveRowStore::kDefaultCapacity);

    // The table columns to plot (2 is the first data column); forgets
    // every point.
    void SetColumns(const QList<int>& columns);
    const QList<int>& Columns() const { return m_columns; }
    void SetCapacity(qsizetype capacity);
    void Clear();

    // Adds a row's cells (as CLiveRowStore::RowCells gives them).
    void AddRow(const QStringList& cells);
    // Adds every row of a store, oldest first.
    void AddAll(const CLiveRowStore& store, int tableColumns);

    // The points of the k-th plotted column, sorted by time.
    const std::vector<QPointF>& Points(int k) const { return m_points[size_t(k)]; }

private:
    qsizetype m_nCapacity;
    QList<int> m_columns;
    std::vector<std::vector<QPointF>> m_points;
};

} // namespace corvina
