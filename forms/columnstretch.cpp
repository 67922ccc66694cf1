/*
 * Shares out extra page width among weighted columns, then moves or widens each control of a page
 * by the shares of the columns it lies to the right of or overlaps. CColumnStretch records the
 * children's places once and computes from them for every width, so repeated widths never add up.
 */
#include "columnstretch.h"

#include <QWidget>

#include <numeric>

namespace corvina {

std::vector<int> ColumnShares(const std::vector<StretchColumn>& columns, int extra) {
    std::vector<int> shares(columns.size(), 0);
    const long long total = std::accumulate(
        columns.begin(), columns.end(), 0LL,
        [](long long sum, const StretchColumn& c) { return sum + std::max(c.weight, 0); });
    if (extra <= 0 || total <= 0)
        return shares;
    int given = 0;
    size_t last = 0;
    for (size_t k = 0; k < columns.size(); ++k) {
        if (columns[k].weight <= 0)
            continue;
        // With weights 1 and 2 and extra 10, the total is 3 and the shares are 3 and 6. The 1 left
        // over goes to the last weighted column, giving 3 and 7. Negative weights count as 0.
        shares[k] = int(static_cast<long long>(extra) * columns[k].weight / total);
        given += shares[k];
        last = k;
    }
    shares[last] += extra - given;
    return shares;
}

QRect StretchedPlace(const QRect& rect, const std::vector<StretchColumn>& columns, int extra) {
    const std::vector<int> shares = ColumnShares(columns, extra);
    const int left = rect.x();
    const int right = rect.x() + rect.width();
    int shift = 0;
    int grow = 0;
    for (size_t k = 0; k < columns.size(); ++k) {
        // For a control at x 100 with width 50, a column [10,90) with share 3 shifts it to 103. A
        // column [120,200) with share 7 overlaps it and widens it to 57.
        if (columns[k].right <= left)
            shift += shares[k];
        else if (columns[k].left < right)
            grow += shares[k];
    }
    return QRect(left + shift, rect.y(), rect.width() + grow, rect.height());
}

CColumnStretch::CColumnStretch(QWidget* page, std::vector<StretchColumn> columns)
    : m_columns(std::move(columns)) {
    if (!page)
        return;
    // This must run while the children still stand at their template places.
    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        m_places.emplace(w, w->geometry());
}

void CColumnStretch::Apply(int extra) const {
    for (const auto& [w, place] : m_places) {
        const QRect to = StretchedPlace(place, m_columns, extra);
        if (w->geometry() != to)
            w->setGeometry(to);
    }
}

} // namespace corvina
