/*
 * Turns logger rows into per-column time series for the live plot and thins them for drawing.
 * AddRow reads each row's date and time through LiveRowTimeMs and each plotted cell through
 * LiveValue, adding one point per column whose cell parses. SetColumns must come first: it sizes
 * m_points to one vector per column, and AddRow does nothing while no columns are set. Points(k)
 * then feeds DecimateMinMax, which expects x in ascending order.
 */
#include "plotdecimation.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cstdio>

namespace corvina {

QList<QPointF> DecimateMinMax(const QPointF* points, qsizetype count, int buckets) {
    QList<QPointF> out;
    if (count <= 0)
        return out;
    buckets = qMax(1, buckets);
    // Thinning gains nothing here, since two points per bucket would be as many as there are.
    if (count <= 2 * qsizetype(buckets)) {
        out.reserve(count);
        for (qsizetype k = 0; k < count; ++k)
            out << points[k];
        return out;
    }
    out.reserve(2 * buckets + 2);
    const double x0 = points[0].x();
    const double span = points[count - 1].x() - x0;
    out << points[0];
    qsizetype k = 1;
    const qsizetype last = count - 1;
    // k starts at 1 and stops before last because the first and last points are added on their
    // own; the loop ends early once the points run out.
    for (int b = 0; b < buckets && k < last; ++b) {
        // The slice's right edge; the last slice takes what is left.
        const double edge = b + 1 == buckets ? points[last].x() : x0 + span * (b + 1) / buckets;
        qsizetype lo = -1;
        qsizetype hi = -1;
        // Example: x = 0..9 with buckets = 4 gives span 9 and edges 2.25, 4.5 and 6.75, so the
        // slices take indices 1-2, 3-4, 5-6 and, as the last slice ignores its edge, 7-8.
        for (; k < last && (points[k].x() < edge || b + 1 == buckets); ++k) {
            if (lo < 0 || points[k].y() < points[lo].y())
                lo = k;
            if (hi < 0 || points[k].y() > points[hi].y())
                hi = k;
        }
        if (lo < 0)
            continue;
        // The lowest and highest points go out in index order so the line never steps back in
        // time; one point serves both when they coincide, and ties keep the first.
        out << points[qMin(lo, hi)];
        if (lo != hi)
            out << points[qMax(lo, hi)];
    }
    out << points[last];
    return out;
}

std::optional<qint64> LiveRowTimeMs(QStringView date, QStringView time) {
    const QByteArray d = date.toLatin1();
    const QByteArray t = time.toLatin1();
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(d.constData(), "%d.%d.%d", &day, &month, &year) != 3)
        return std::nullopt;
    const int fields = std::sscanf(t.constData(), "%d:%d:%d", &hour, &minute, &second);
    if (fields < 2)
        return std::nullopt;
    if (year < 100)
        year += 2000;
    // An impossible date or time, such as 31.2.2024 or 25:00, gives an invalid QDate or QTime and
    // so no result.
    const QDateTime when(QDate(year, month, day), QTime(hour, minute, fields == 3 ? second : 0));
    if (!when.isValid())
        return std::nullopt;
    return when.toMSecsSinceEpoch();
}

std::optional<double> LiveValue(QStringView cell) {
    bool ok = false;
    const double value = QLocale::c().toDouble(cell.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

CLivePlotData::CLivePlotData(qsizetype capacity) : m_nCapacity(qMax<qsizetype>(1, capacity)) {}

void CLivePlotData::SetColumns(const QList<int>& columns) {
    m_columns = columns;
    Clear();
}

void CLivePlotData::SetCapacity(qsizetype capacity) {
    m_nCapacity = qMax<qsizetype>(1, capacity);
    for (auto& points : m_points)
        if (qsizetype(points.size()) > m_nCapacity)
            points.erase(points.begin(), points.end() - m_nCapacity);
}

void CLivePlotData::Clear() {
    m_points.assign(size_t(m_columns.size()), {});
}

void CLivePlotData::AddRow(const QStringList& cells) {
    if (m_columns.isEmpty() || cells.size() < 2)
        return;
    const auto x = LiveRowTimeMs(cells[0], cells[1]);
    if (!x)
        return;
    for (qsizetype k = 0; k < m_columns.size(); ++k) {
        const auto y = LiveValue(cells.value(m_columns[k]));
        if (!y)
            continue;
        std::vector<QPointF>& points = m_points[size_t(k)];
        // A clock set back would fold the line onto itself: keep time order.
        if (!points.empty() && double(*x) < points.back().x())
            points.clear();
        // With capacity 1000, a column grows to 1250 points and the next point cuts it back to the
        // newest 1000.
        points.emplace_back(double(*x), *y);
        // Dropped in batches of a quarter, so adding stays cheap.
        if (qsizetype(points.size()) > m_nCapacity + m_nCapacity / 4)
            points.erase(points.begin(), points.end() - m_nCapacity);
    }
}

// Appends without clearing first; a first row older than a column's last point empties that column
// through AddRow's time-order rule.
void CLivePlotData::AddAll(const CLiveRowStore& store, int tableColumns) {
    for (qsizetype k = 0; k < store.Size(); ++k)
        AddRow(store.RowCells(k, tableColumns));
}

} // namespace corvina
