// Form 9: the live measurements. A table whose columns follow the output
// channels, one row per dated line the logger writes (newest on top), the
// last line received, and the buttons that start and stop the live task.
//
// The form has no link panel: the task listens on the port and bit rate last
// stored from another form's link panel.
//
// Beside the table: a state line (running or stopped, port and bit rate,
// rows, the time of the last row, a warning when rows stop coming), a notice
// naming rows that do not fit the columns, recording to a CSV file as rows
// arrive, "Save Rows As...", copying selected rows (Ctrl+C, Edit > Copy), and
// a plot of chosen columns. Arriving rows never move what a user who has
// scrolled down or selected rows is looking at.
#pragma once

#include "livemismatch.h"
#include "liverecorder.h"
#include "livetablemodel.h"
#include "livetask.h"
#include "view.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace corvina {

inline constexpr int IDC_LIVE_TABLE = 1548;
inline constexpr int IDC_LIVE_TEXT = 1549;
inline constexpr int IDC_LIVE_START = 1550;
inline constexpr int IDC_LIVE_MEASURE = 1551;
inline constexpr int IDC_LIVE_STOP = 1552;
inline constexpr int IDC_LIVE_NOTICE = 1553;
inline constexpr int IDC_LIVE_STATE = 1554;
inline constexpr int IDC_LIVE_RECORD = 1555;
inline constexpr int IDC_LIVE_SAVE_ROWS = 1556;
inline constexpr int IDC_LIVE_PLOT = 1557;

class CLivePlotWindow;

class CLiveView : public CView {
    Q_OBJECT
public:
    explicit CLiveView(CFormHost* host, QWidget* parent = nullptr);
    // Ends a running task and waits for its worker before the form goes.
    ~CLiveView() override;

    void OnInitialUpdate() override;
    // The table takes the room a larger window gives; the lines and buttons
    // below it move down with its bottom, the lines as wide as the table.
    void OnPageGrown(QSize extra) override;
    // Rebuilds the data columns from the output channels and empties the
    // table; a running live task is stopped after the notification
    // "LiveView Stopped".
    void OnUpdate() override;

    // The buttons.
    void OnStart();
    void OnStop();

    CLiveTableModel* Model() const { return m_pModel; }
    QTableView* Table() const { return m_pTable; }
    CLiveTaskRunner& Runner() { return m_runner; }
    // Received text not yet split into lines; the text line shows it when the
    // form is loaded.
    const QString& LiveText() const { return m_strLiveText; }

    // Rows arrive in batches: the table takes them at most this often, so a
    // fast logger cannot keep the window from answering.
    static constexpr int kRowBatchMs = 150;
    // Puts the rows waiting for the next batch into the table now.
    void FlushRows();

    // Record... while no recording runs: asks for a file and records every
    // row that arrives from then on; while one runs: ends it.
    void OnRecord();
    // Save Rows As...: asks for a file and writes the rows the table holds.
    void OnSaveRows();
    // Plot...: shows the plot window of chosen columns.
    void OnPlot();
    // The selected rows with the header on the clipboard, tab-separated;
    // false when no row is selected.
    bool CopySelection();
    // The live form whose table is widget, if any: the target of Edit > Copy.
    static CLiveView* CopyTarget(QWidget* widget);

    const CLiveRecorder& Recorder() const { return m_recorder; }
    CLivePlotWindow* PlotWindow() const { return m_pPlot; }
    // The state line as shown, and the notice about rows that do not fit.
    QString StateText() const;
    QString NoticeText() const;
    void RefreshState();

    // Asks for a file name to write (caption, filter); empty when cancelled.
    // Tests answer it themselves.
    using AskPath = std::function<QString(const QString& caption, const QString& filter)>;
    void SetAskPath(AskPath ask) { m_askPath = std::move(ask); }
    // Rows stopping for this long while running are warned about.
    void SetSilenceWarningMs(int ms) { m_nSilenceMs = ms; }
    static constexpr int kSilenceWarningMs = 10000;
    // The per-user setting of the most rows the table keeps.
    static constexpr char kMaxRowsSetting[] = "LiveView/MaxRows";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnReceived(const LiveBatch& batch);
    void RebuildColumns(const QStringList& captions);
    void StopRecording();
    void SetRecordCaption();

    CLiveTableModel* m_pModel;
    QTableView* m_pTable = nullptr;
    QLineEdit* m_pText = nullptr;
    QLabel* m_pState = nullptr;
    QLabel* m_pNotice = nullptr;
    QPushButton* m_pRecord = nullptr;
    CLivePlotWindow* m_pPlot = nullptr;
    QString m_strLiveText;
    QList<LiveRow> m_waitingRows;
    QTimer m_rowTimer;
    QTimer m_stateTimer;
    CLiveTaskRunner m_runner;
    CLiveRecorder m_recorder;
    CLiveRowCheck m_check;
    LiveTaskSetup m_setup;        // of the last start
    QString m_strLastRow;         // date and time of the newest row
    QElapsedTimer m_sinceLastRow; // or since the start, before the first row
    int m_nSilenceMs = kSilenceWarningMs;
    AskPath m_askPath;
};

} // namespace corvina
