// The live plot: the chosen data columns of the live table over time, in a
// window of its own beside the form. It follows the table's batches (rows
// added on top, a new table at every start) and draws at most two points
// per pixel column of the plot (CLivePlotData, DecimateMinMax), however
// many rows the table holds.
#pragma once

#include "livetablemodel.h"
#include "plotdecimation.h"

#include <QWidget>

class QChart;
class QChartView;
class QDateTimeAxis;
class QListWidget;
class QValueAxis;

namespace corvina {

class CLivePlotWindow : public QWidget {
    Q_OBJECT
public:
    explicit CLivePlotWindow(CLiveTableModel* model, QWidget* parent = nullptr);

    // Plots these table columns (2 is the first data column).
    void SetPlottedColumns(const QList<int>& columns);
    QList<int> PlottedColumns() const { return m_data.Columns(); }
    // The points each plotted column draws now.
    QList<int> DrawnPointCounts() const;
    QChartView* ChartView() const { return m_pView; }

    // Draws the points again for the current width.
    void Redraw();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void RebuildChoices();
    void OnChoiceChanged();
    void OnRowsInserted(int last);

    CLiveTableModel* m_pModel;
    CLivePlotData m_data;
    QListWidget* m_pChoices;
    QChart* m_pChart;
    QChartView* m_pView;
    QDateTimeAxis* m_pTimeAxis;
    QValueAxis* m_pValueAxis;
    bool m_bFilling = false;
};

} // namespace corvina
