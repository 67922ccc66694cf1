/*
 * A separate window that plots chosen data columns of the live table against time. It keeps its
 * own copy of the points in m_data, sized to the model's capacity. The copy is filled from the
 * model's row store: fully when the chosen columns change, row by row as rows are inserted, and it
 * is cleared when removal starts at the top row. The list on the left has a checkable item per
 * data column; a change there reruns SetPlottedColumns, which makes one line series per chosen
 * column. Redraw thins each column to the plot width with DecimateMinMax and fits both axes.
 * m_bFilling keeps the code's own check-state changes from reaching OnChoiceChanged.
 */
#include "liveplot.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QListWidget>
#include <QValueAxis>

#include <limits>

namespace corvina {

namespace {
constexpr int kChoicesWidth = 150;
}

CLivePlotWindow::CLivePlotWindow(CLiveTableModel* model, QWidget* parent)
    : QWidget(parent, Qt::Window), m_pModel(model), m_data(model->Capacity()),
      m_pChoices(new QListWidget(this)), m_pChart(new QChart), m_pView(new QChartView(m_pChart)),
      m_pTimeAxis(new QDateTimeAxis), m_pValueAxis(new QValueAxis) {
    setWindowTitle(QStringLiteral("LiveView Plot"));
    m_pChoices->setFixedWidth(kChoicesWidth);
    m_pChoices->setToolTip(QStringLiteral("The columns to plot"));
    m_pTimeAxis->setFormat(QStringLiteral("hh:mm:ss"));
    m_pTimeAxis->setTitleText(QStringLiteral("Time"));
    m_pChart->addAxis(m_pTimeAxis, Qt::AlignBottom);
    m_pChart->addAxis(m_pValueAxis, Qt::AlignLeft);
    m_pChart->legend()->setAlignment(Qt::AlignBottom);
    m_pView->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pChoices);
    layout->addWidget(m_pView, 1);
    resize(900, 450);

    connect(m_pChoices, &QListWidget::itemChanged, this, &CLivePlotWindow::OnChoiceChanged);
    // A model reset, such as a new table, rebuilds the list, keeping the columns that were chosen
    // before.
    connect(m_pModel, &QAbstractItemModel::modelReset, this, &CLivePlotWindow::RebuildChoices);
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int, int last) { OnRowsInserted(last); });
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int) {
                // Everything gone (not just the oldest at the bottom): start afresh.
                if (first == 0)
                    m_data.Clear();
            });
    RebuildChoices();
}

void CLivePlotWindow::RebuildChoices() {
    m_bFilling = true;
    // The earlier choice is read from m_data before the list is cleared.
    const QList<int> before = m_data.Columns();
    m_pChoices->clear();
    QList<int> kept;
    const QStringList captions = m_pModel->Captions();
    for (int c = CLiveTableModel::kFirstDataColumn; c < captions.size(); ++c) {
        auto* item =
            new QListWidgetItem(QStringLiteral("%1 (%2)").arg(captions[c]).arg(c - 1), m_pChoices);
        item->setData(Qt::UserRole, c);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The same columns stay chosen across a start; the first one at first.
        const bool chosen = before.contains(c) || (before.isEmpty() && c == 2);
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
        if (chosen)
            kept << c;
    }
    m_bFilling = false;
    // Chosen columns that no longer exist are dropped here.
    SetPlottedColumns(kept);
}

void CLivePlotWindow::OnChoiceChanged() {
    // Ignores the item changes made by RebuildChoices and SetPlottedColumns themselves.
    if (m_bFilling)
        return;
    QList<int> columns;
    for (int k = 0; k < m_pChoices->count(); ++k)
        if (m_pChoices->item(k)->checkState() == Qt::Checked)
            columns << m_pChoices->item(k)->data(Qt::UserRole).toInt();
    SetPlottedColumns(columns);
}

void CLivePlotWindow::SetPlottedColumns(const QList<int>& columns) {
    // Capacity and columns are set before AddAll, so the copy is rebuilt from every stored row for
    // the new column set.
    m_data.SetCapacity(m_pModel->Capacity());
    m_data.SetColumns(columns);
    m_data.AddAll(m_pModel->Store(), m_pModel->columnCount());
    // Syncs the check marks to the columns under m_bFilling, so itemChanged does not call back
    // into SetPlottedColumns.
    m_bFilling = true;
    for (int k = 0; k < m_pChoices->count(); ++k) {
        QListWidgetItem* item = m_pChoices->item(k);
        item->setCheckState(columns.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked
                                                                               : Qt::Unchecked);
    }
    m_bFilling = false;
    // The series are created in the order of the columns; Redraw pairs series k with
    // m_data.Points(k).
    m_pChart->removeAllSeries();
    const QStringList captions = m_pModel->Captions();
    for (int c : columns) {
        auto* series = new QLineSeries;
        // captions.value gives an empty name for a column beyond the captions.
        series->setName(captions.value(c));
        m_pChart->addSeries(series);
        series->attachAxis(m_pTimeAxis);
        series->attachAxis(m_pValueAxis);
    }
    Redraw();
}

void CLivePlotWindow::OnRowsInserted(int last) {
    // Rows come on top: rows 0..last are the new ones, newest first.
    const CLiveRowStore& store = m_pModel->Store();
    const int columns = m_pModel->columnCount();
    // Table row r is store index Size - 1 - r. With last = 2 and 10 rows stored, store rows 7, 8
    // and 9 are added in that order, oldest first.
    for (int r = last; r >= 0; --r)
        m_data.AddRow(store.RowCells(store.Size() - 1 - r, columns));
    // While hidden the points are still collected, but drawing is skipped.
    if (isVisible())
        Redraw();
}

QList<int> CLivePlotWindow::DrawnPointCounts() const {
    QList<int> counts;
    // The point count each series holds after decimation, in series order.
    for (QAbstractSeries* s : m_pChart->series())
        counts << static_cast<int>(static_cast<QLineSeries*>(s)->count());
    return counts;
}

void CLivePlotWindow::Redraw() {
    // The plot width is at least 1 pixel, so decimation has a target even before the chart is laid
    // out.
    const int pixels = qMax(1, static_cast<int>(m_pChart->plotArea().width()));
    const QList<QAbstractSeries*> series = m_pChart->series();
    double xMin = std::numeric_limits<double>::max();
    double xMax = std::numeric_limits<double>::lowest();
    double yMin = xMin;
    double yMax = xMax;
    // Stops at the shorter of the series list and the column list, so neither is indexed past its
    // end.
    for (qsizetype k = 0; k < series.size() && k < m_data.Columns().size(); ++k) {
        const QList<QPointF> points = DecimateMinMax(m_data.Points(int(k)), pixels);
        for (const QPointF& p : points) {
            yMin = qMin(yMin, p.y());
            yMax = qMax(yMax, p.y());
        }
        if (!points.isEmpty()) {
            // Takes the first and last points as the time extent, relying on the points being in
            // time order.
            xMin = qMin(xMin, points.first().x());
            xMax = qMax(xMax, points.last().x());
        }
        static_cast<QLineSeries*>(series[k])->replace(points);
    }
    // With no points at all, the axes keep their earlier ranges.
    if (xMin > xMax)
        return;
    // The x values are milliseconds since the epoch; a span under 1000 ms, such as a single point,
    // is widened to one second.
    if (xMax - xMin < 1000)
        xMax = xMin + 1000;
    // Flat data is widened by 1 each way: all values 5 give 4..6, then the 5% margin of 0.1 gives
    // 3.9..6.1.
    if (yMax - yMin < 1e-9) {
        yMin -= 1;
        yMax += 1;
    }
    const double margin = (yMax - yMin) * 0.05;
    m_pTimeAxis->setRange(QDateTime::fromMSecsSinceEpoch(qint64(xMin)),
                          QDateTime::fromMSecsSinceEpoch(qint64(xMax)));
    m_pValueAxis->setRange(yMin - margin, yMax + margin);
}

void CLivePlotWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Redraws after a resize because the decimation depends on the plot width.
    Redraw();
}

} // namespace corvina
