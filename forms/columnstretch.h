// Columns of a form that share out the room a wider page gives them.
//
// A form laid out from a template keeps its controls where the template puts
// them; a grid of rows (the outputs form) may still use a wider window. Its
// columns of growing controls (a combo, an edit box) each take a share of the
// extra width in proportion to their weight; a control to the right of a
// column moves right by that column's share, and a control that overlaps a
// column (the column's own box, its heading, a group round the grid) grows by
// it. Heights and vertical places never change.
#pragma once

#include <QRect>

#include <map>
#include <vector>

class QWidget;

namespace corvina {

struct StretchColumn {
    int left = 0;  // pixels, as the template places the column
    int right = 0; // one past the column's last pixel
    int weight = 1;
};

// The shares of extra pixels: in proportion to the weights, rounded down,
// with what rounding leaves over going to the last column. Nothing for
// extra <= 0 or no weight at all.
std::vector<int> ColumnShares(const std::vector<StretchColumn>& columns, int extra);

// Where a control placed at rect by the template goes when the page is extra
// pixels wider than the template.
QRect StretchedPlace(const QRect& rect, const std::vector<StretchColumn>& columns, int extra);

// The direct children of one page, remembered at their template places, laid
// out again for each width.
class CColumnStretch {
public:
    CColumnStretch() = default;
    // Remembers where page's children stand now: their template places.
    CColumnStretch(QWidget* page, std::vector<StretchColumn> columns);

    // Places every remembered child for a page extra pixels wider than the
    // template (0 or less: the template places).
    void Apply(int extra) const;

private:
    std::vector<StretchColumn> m_columns;
    std::map<QWidget*, QRect> m_places;
};

} // namespace corvina
