#include "liveview.h"

#include "activity.h"
#include "formhost.h"
#include "liveexport.h"
#include "livemessages.h"
#include "liveplot.h"
#include "messagebox.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>

#include <algorithm>

namespace corvina {

namespace {
constexpr int kDateWidth = 65;
constexpr int kTimeWidth = 60;
constexpr int kDataWidth = 60;
constexpr int kStateRefreshMs = 1000;

QString Text(const char* text) {
    return QString::fromLatin1(text);
}

// A new file's name without extension gets ".csv", as the file filter offers;
// a name that is there already (a device, a file chosen on purpose) is kept.
QString WithCsvExtension(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty() || QFileInfo::exists(path))
        return path;
    return path + QStringLiteral(".csv");
}
} // namespace

CLiveView::CLiveView(CFormHost* host, QWidget* parent)
    : CView(138, host, parent), m_pModel(new CLiveTableModel(this)) {
    m_pTable = Item<QTableView>(IDC_LIVE_TABLE);
    m_pText = Item<QLineEdit>(IDC_LIVE_TEXT);
    m_pState = Item<QLabel>(IDC_LIVE_STATE);
    // The warning about rows that stopped coming runs on past one line.
    if (m_pState)
        m_pState->setWordWrap(true);
    m_pNotice = Item<QLabel>(IDC_LIVE_NOTICE);
    m_pRecord = Item<QPushButton>(IDC_LIVE_RECORD);
    const QVariant maxRows = QSettings().value(QLatin1String(kMaxRowsSetting));
    if (maxRows.toLongLong() > 0)
        m_pModel->SetCapacity(maxRows.toLongLong());
    if (m_pTable) {
        m_pTable->setModel(m_pModel);
        m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_pTable->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        m_pTable->installEventFilter(this);
        m_pTable->horizontalHeader()->setDefaultSectionSize(kDataWidth);
        // Rows of one height: a long table scrolls without measuring them.
        m_pTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        RebuildColumns({});
    }

    // The text line shows the text received but not yet split into lines; what
    // the user types there goes nowhere near the received stream.
    m_bindings.Custom(IDC_LIVE_TEXT, [this](CDataExchange& dx, QWidget* control, LoggerConfig&) {
        auto* edit = qobject_cast<QLineEdit*>(control);
        if (!edit)
            return true;
        if (dx.m_bSaveAndValidate)
            m_strLiveText = edit->text();
        else
            edit->setText(m_strLiveText);
        return true;
    });
    m_bindings.Control(IDC_LIVE_TABLE);

    if (auto* b = Item<QPushButton>(IDC_LIVE_START))
        connect(b, &QPushButton::clicked, this, &CLiveView::OnStart);
    if (auto* b = Item<QPushButton>(IDC_LIVE_STOP))
        connect(b, &QPushButton::clicked, this, &CLiveView::OnStop);
    if (m_pRecord)
        connect(m_pRecord, &QPushButton::clicked, this, &CLiveView::OnRecord);
    if (auto* b = Item<QPushButton>(IDC_LIVE_SAVE_ROWS))
        connect(b, &QPushButton::clicked, this, &CLiveView::OnSaveRows);
    if (auto* b = Item<QPushButton>(IDC_LIVE_PLOT))
        connect(b, &QPushButton::clicked, this, &CLiveView::OnPlot);

    m_askPath = [this](const QString& caption, const QString& filter) {
        return QFileDialog::getSaveFileName(this, caption, QString(), filter);
    };
    m_stateTimer.setInterval(kStateRefreshMs);
    connect(&m_stateTimer, &QTimer::timeout, this, &CLiveView::RefreshState);

    m_rowTimer.setSingleShot(true);
    m_rowTimer.setInterval(kRowBatchMs);
    connect(&m_rowTimer, &QTimer::timeout, this, &CLiveView::FlushRows);
    connect(&m_runner, &CLiveTaskRunner::received, this, &CLiveView::OnReceived);
    connect(&m_runner, &CLiveTaskRunner::errorMessage, this,
            [this](const QString& caption, const QString& text) {
                MessageBoxOk(nullptr, caption, text, MessageIcon::Error);
                RefreshState();
            });
    RefreshState();
}

CLiveView::~CLiveView() {
    disconnect(&m_runner, nullptr, this, nullptr);
    m_runner.Stop();
    m_recorder.Stop();
}

void CLiveView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    // Date and Time are always the first two columns, so the table never
    // lacks them, whatever the outputs were when the form was first updated.
    if (m_pTable)
        m_pTable->setShowGrid(true);
}

void CLiveView::OnPageGrown(QSize extra) {
    const QRect table = TemplateGeometry(IDC_LIVE_TABLE);
    if (!m_pTable || table.isNull())
        return;
    m_pTable->setGeometry(table.adjusted(0, 0, extra.width(), extra.height()));
    for (int id : {IDC_LIVE_NOTICE, IDC_LIVE_TEXT, IDC_LIVE_STATE})
        if (QWidget* w = GetDlgItem(id))
            w->setGeometry(TemplateGeometry(id)
                               .translated(0, extra.height())
                               .adjusted(0, 0, extra.width(), 0));
    for (int id : {IDC_LIVE_START, IDC_LIVE_MEASURE, IDC_LIVE_STOP, IDC_LIVE_RECORD,
                   IDC_LIVE_SAVE_ROWS, IDC_LIVE_PLOT, 1581 /* logo */})
        if (QWidget* w = GetDlgItem(id))
            w->setGeometry(TemplateGeometry(id).translated(0, extra.height()));
}

void CLiveView::OnUpdate() {
    RebuildColumns(LiveDataColumns(Config()));
    if (ActivityFlags.load() == kActivityLive) {
        // The task goes on, and may fill the new table, until the box is closed.
        MessageBoxOk(this, QStringLiteral("Notification"), QStringLiteral("LiveView Stopped"),
                     MessageIcon::None);
        m_runner.Stop();
    }
    RefreshState();
}

void CLiveView::RebuildColumns(const QStringList& captions) {
    m_rowTimer.stop();
    m_waitingRows.clear();
    // A recording's header names the columns it was started with: it goes
    // on into a new table of the same columns only.
    if (m_recorder.Captions() !=
        QStringList{QStringLiteral("Date"), QStringLiteral("Time")} + captions)
        StopRecording();
    m_check.Reset(static_cast<int>(captions.size()));
    if (m_pNotice)
        m_pNotice->clear();
    m_strLastRow.clear();
    m_pModel->SetDataColumns(captions);
    if (!m_pTable)
        return;
    QHeaderView* header = m_pTable->horizontalHeader();
    header->resizeSection(CLiveTableModel::kDateColumn, kDateWidth);
    header->resizeSection(CLiveTableModel::kTimeColumn, kTimeWidth);
    for (int c = CLiveTableModel::kFirstDataColumn; c < m_pModel->columnCount(); ++c)
        header->resizeSection(c, kDataWidth);
}

void CLiveView::OnStart() {
    if (ActivityFlags.load() != 0)
        return;
    // The task works on what the configuration holds now.
    const LiveTaskSetup setup = LiveTaskSetupFrom(Config());
    if (!m_runner.Start(setup))
        return;
    RebuildColumns(setup.Columns);
    m_setup = setup;
    m_strLiveText.clear();
    m_sinceLastRow.start();
    m_stateTimer.start();
    RefreshState();
}

void CLiveView::OnStop() {
    m_runner.Stop();
    RefreshState();
}

void CLiveView::OnReceived(const LiveBatch& batch) {
    if (!batch.LastLine.isEmpty() && m_pText)
        m_pText->setText(batch.LastLine);
    m_strLiveText = batch.Pending;
    if (batch.Rows.isEmpty())
        return;
    for (const LiveRow& row : batch.Rows) {
        if (const auto notice = m_check.Check(row); notice && m_pNotice)
            m_pNotice->setText(*notice);
    }
    // Recorded on arrival, not with the table's next batch: a row is in the
    // file as soon as it is here.
    if (m_recorder.IsRecording() && !m_recorder.Write(batch.Rows)) {
        SetRecordCaption();
        MessageBoxOk(this, Text(kLiveRecordCaption),
                     Text(kLiveRecordFailed).arg(m_recorder.Name(), m_recorder.ErrorText()),
                     MessageIcon::Error);
    }
    const LiveRow& newest = batch.Rows.last();
    m_strLastRow = newest.Date + QLatin1Char(' ') + newest.Time;
    m_sinceLastRow.start();
    m_waitingRows += batch.Rows;
    if (!m_rowTimer.isActive())
        m_rowTimer.start();
}

void CLiveView::FlushRows() {
    m_rowTimer.stop();
    if (m_waitingRows.isEmpty())
        return;
    // A user who has scrolled down or selected rows keeps the rows in view
    // where they are: the view moves down by the rows added on top.
    QScrollBar* bar = m_pTable ? m_pTable->verticalScrollBar() : nullptr;
    const bool hold = bar && (bar->value() > 0 || m_pTable->selectionModel()->hasSelection());
    const int top = bar ? bar->value() : 0;
    // Old rows go at the bottom; only the rows added on top move the others.
    const int shift = static_cast<int>(qMin(m_waitingRows.size(), m_pModel->Capacity()));
    m_pModel->InsertRowsOnTop(m_waitingRows);
    m_waitingRows.clear();
    if (hold) {
        // The range follows the new rows only at the view's next layout.
        bar->setMaximum(bar->maximum() + shift);
        bar->setValue(top + shift);
    }
    RefreshState();
}

void CLiveView::StopRecording() {
    if (!m_recorder.IsRecording())
        return;
    m_recorder.Stop();
    SetRecordCaption();
}

void CLiveView::SetRecordCaption() {
    if (m_pRecord)
        m_pRecord->setText(m_recorder.IsRecording() ? QStringLiteral("Stop Recording")
                                                    : QStringLiteral("Record..."));
    RefreshState();
}

void CLiveView::OnRecord() {
    if (m_recorder.IsRecording()) {
        StopRecording();
        return;
    }
    const QString path =
        WithCsvExtension(m_askPath(Text(kLiveRecordCaption), Text(kLiveCsvFilter)));
    if (path.isEmpty())
        return;
    if (!m_recorder.Start(path, m_pModel->Captions()))
        MessageBoxOk(this, Text(kLiveRecordCaption),
                     Text(kLiveRecordNotStarted).arg(path, m_recorder.ErrorText()),
                     MessageIcon::Error);
    SetRecordCaption();
}

void CLiveView::OnSaveRows() {
    FlushRows();
    const QString path =
        WithCsvExtension(m_askPath(Text(kLiveExportCaption), Text(kLiveCsvFilter)));
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveLiveRows(*m_pModel, path, &error)) {
        MessageBoxOk(this, Text(kLiveExportCaption), Text(kLiveExportFailed).arg(path, error),
                     MessageIcon::Error);
        return;
    }
    if (Host())
        Host()->ShowStatusMessage(
            Text(kLiveExportDone).arg(m_pModel->rowCount()).arg(QDir::toNativeSeparators(path)));
}

bool CLiveView::CopySelection() {
    if (!m_pTable)
        return false;
    QList<int> rows;
    for (const QModelIndex& index : m_pTable->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty())
        return false;
    std::sort(rows.begin(), rows.end()); // as the table shows them
    QApplication::clipboard()->setText(LiveRowsText(*m_pModel, rows));
    return true;
}

CLiveView* CLiveView::CopyTarget(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* view = qobject_cast<CLiveView*>(w))
            return view->m_pTable == widget ? view : nullptr;
    return nullptr;
}

bool CLiveView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pTable && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopySelection();
        return true;
    }
    return CView::eventFilter(watched, event);
}

void CLiveView::OnPlot() {
    if (!m_pPlot) {
        m_pPlot = new CLivePlotWindow(m_pModel, this);
        m_pPlot->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    FlushRows();
    m_pPlot->show();
    m_pPlot->raise();
    m_pPlot->Redraw();
}

QString CLiveView::StateText() const {
    return m_pState ? m_pState->text() : QString();
}

QString CLiveView::NoticeText() const {
    return m_pNotice ? m_pNotice->text() : QString();
}

void CLiveView::RefreshState() {
    if (!m_pState)
        return;
    const bool running = m_runner.IsRunning();
    QStringList parts;
    parts << (running ? Text(kLiveStateRunning).arg(m_setup.PortName, m_setup.PortSpeed)
                      : Text(kLiveStateStopped));
    parts << Text(kLiveStateRows).arg(m_pModel->rowCount());
    if (!m_strLastRow.isEmpty())
        parts << Text(kLiveStateLastRow).arg(m_strLastRow);
    else if (running)
        parts << Text(kLiveStateNoRowYet);
    if (m_check.Mismatches() > 0)
        parts << Text(kLiveMismatchCount).arg(m_check.Mismatches());
    if (m_recorder.IsRecording())
        parts << Text(kLiveStateRecording).arg(m_recorder.Name());
    QString text = parts.join(QStringLiteral(" \u00b7 "));
    const bool silent =
        running && m_sinceLastRow.isValid() && m_sinceLastRow.elapsed() >= m_nSilenceMs;
    if (silent)
        text += QStringLiteral(" \u2014 ") + Text(kLiveStateSilent).arg(m_nSilenceMs / 1000);
    m_pState->setText(text);
    m_pState->setStyleSheet(silent ? QStringLiteral("color: #b00000; font-weight: bold;")
                                   : QString());
    if (!running)
        m_stateTimer.stop();
    // Start only while stopped, Stop only while running.
    if (auto* start = Item<QPushButton>(IDC_LIVE_START))
        start->setEnabled(!running);
    if (auto* stop = Item<QPushButton>(IDC_LIVE_STOP))
        stop->setEnabled(running);
}

} // namespace corvina
