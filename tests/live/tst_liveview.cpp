// The live form: its columns follow the output channels, the rows of the
// simulated logger appear newest on top, Start and Stop drive the task, and
// an update stops a running task with its notification.
#include "activity.h"
#include "formhost.h"
#include "liveplot.h"
#include "liveview.h"
#include "loggersim.h"
#include "messagebox.h"
#include "serialport.h"
#include "simanswers.h"

#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace corvina;

namespace {

// The simulator's port number; init stores it in the host's config as COM7.
constexpr int kSimPort = 7;

// A form host for the view alone: it holds a config and the active view, its task starters do
// nothing, and status keeps the last status-bar text for checks.
class TestHost : public CFormHost {
public:
    LoggerConfig cfg;
    CView* active = nullptr;
    LoggerConfig& Config() override { return cfg; }
    CView* GetActiveView() const override { return active; }
    void StartRetrieveTask() override {}
    void StartSendTask() override {}
    void StartDefaultTask() override {}
    void ShowStatusMessage(const QString& text) override { status = text; }
    QString status;
};

// Puts output k on input A1_X with the given alias. A Flag of 0 leaves that statistic off, and 1
// turns it on.
void UseOutput(LoggerConfig& cfg, int k, const QString& alias, Flag min = 0, Flag max = 0,
               Flag sdev = 0) {
    cfg.Outputs[k].Input = QStringLiteral("A1_X");
    cfg.Outputs[k].Alias = alias;
    cfg.Outputs[k].Min = min;
    cfg.Outputs[k].Max = max;
    cfg.Outputs[k].Sdev = sdev;
}

} // namespace

// Each slot gets a fresh CLiveView on a default config at COM7 and 115200 in the Default format,
// with the simulator started and every message box recorded in m_messages.
class TestLiveView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void templateControls();
    void columnsFollowTheOutputs_data();
    void columnsFollowTheOutputs();
    void rowsOfTheLoggerNewestOnTop();
    void startWhileAnotherTaskRunsDoesNothing();
    void updateStopsARunningTaskWithItsNotification();
    void portFailureShowsItsMessageAndFreesTheLink();
    void closingTheFormEndsTheTask();
    void textLineShowsTheLastLineAndLoadsTheUnsplitText();
    void copyPutsTheSelectedRowsWithTheHeaderOnTheClipboard();
    void saveRowsWritesWhatTheTableHolds();
    void arrivingRowsDoNotMoveWhatTheUserLooksAt();
    void stateLineFollowsTheTask();
    void rowsThatDoNotFitAreCountedAndNamedOnce();
    void recordingKeepsEveryRowWhileTheTableDropsOld();
    void aFailingRecordingStopsAloneTheRowsGoOn();
    void plotFollowsTheTableWithBoundedPoints();

private:
    void Click(int id) { QTest::mouseClick(m_view->Item<QPushButton>(id), Qt::LeftButton); }
    QStringList Headers() const { return m_view->Model()->Captions(); }
    // Copies the host's outputs and data format into the simulator and starts rows every
    // intervalMs. Changes made to the host's config afterwards do not reach the simulator, which
    // rowsThatDoNotFitAreCountedAndNamedOnce relies on.
    void LoggerWithOutputs(int intervalMs) {
        LoggerConfig logger = SimFactoryConfig();
        logger.Outputs = m_host.cfg.Outputs;
        logger.System.DataFormat = m_host.cfg.System.DataFormat;
        m_sim.SetConfig(logger);
        m_sim.StartLive(intervalMs);
    }

    // Rows straight into the table, oldest first: Date, Time, one value per
    // data column.
    void PutRows(int count) {
        // Row n gets time 10:00:nn and the value "n.c" in column c. Inserted on top in one call,
        // the last row ends up on top: with five rows and Temp and Hum, row 0 reads 10:00:04, 4.2,
        // 4.3, and row 4 reads 10:00:00.
        QList<LiveRow> rows;
        for (int n = 0; n < count; ++n) {
            LiveRow row;
            row.Date = QStringLiteral("12.03.2019");
            row.Time = QStringLiteral("10:00:%1").arg(n, 2, 10, QLatin1Char('0'));
            for (int c = 2; c < m_view->Model()->columnCount(); ++c)
                row.Values << QStringLiteral("%1.%2").arg(n).arg(c);
            rows << row;
        }
        m_view->Model()->InsertRowsOnTop(rows);
    }
    // Makes the view's file question answer with path inside m_files, and returns that path.
    QString PathAnswer(const char* name) {
        const QString path = m_files.filePath(QString::fromLatin1(name));
        m_view->SetAskPath([path](const QString&, const QString&) { return path; });
        return path;
    }
    // Returns an empty list when the file cannot be opened. Otherwise it drops the empty piece
    // after a final newline and a trailing carriage return on each line, so either line ending
    // compares equal.
    static QList<QByteArray> FileLines(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (QByteArray& line : lines)
            if (line.endsWith('\r'))
                line.chop(1);
        return lines;
    }
    // The model row shown at the top of the viewport, or -1 when none is shown.
    int TopVisibleRow() const { return m_view->Table()->rowAt(0); }

    QTemporaryDir m_ports;
    QTemporaryDir m_files;
    LoggerSim m_sim;
    TestHost m_host;
    std::unique_ptr<CLiveView> m_view;
    std::vector<MessageRecord> m_messages;
};

void TestLiveView::initTestCase() {
    QVERIFY(m_ports.isValid());
    qputenv("CORVINASETUP_PORTS", m_ports.path().toLocal8Bit());
}

// The view is made the host's active view before OnInitialUpdate runs.
void TestLiveView::init() {
    ActivityFlags = 0;
    ResetToDefaults(m_host.cfg);
    m_host.cfg.Link.PortName = QStringLiteral("COM%1").arg(kSimPort);
    m_host.cfg.Link.PortSpeed = QStringLiteral("115200");
    m_host.cfg.System.DataFormat = QStringLiteral("Default");
    QString error;
    QVERIFY2(m_sim.Start(kSimPort, &error), qPrintable(error));
    m_messages.clear();
    SetMessageHook([this](const MessageRecord& m) { m_messages.push_back(m); });
    m_view = std::make_unique<CLiveView>(&m_host);
    m_host.active = m_view.get();
    m_view->OnInitialUpdate();
}

// The view goes first, ending any task while the hook still records, then the hook, the simulator
// and the flags.
void TestLiveView::cleanup() {
    m_view.reset();
    SetMessageHook(nullptr);
    m_sim.Stop();
    ActivityFlags = 0;
}

void TestLiveView::templateControls() {
    QVERIFY(m_view->Table());
    QVERIFY(m_view->Table()->showGrid());
    QCOMPARE(Headers(), QStringList({"Date", "Time"}));
    QCOMPARE(m_view->Item<QPushButton>(IDC_LIVE_START)->text(), QStringLiteral("Start"));
    QCOMPARE(m_view->Item<QPushButton>(IDC_LIVE_STOP)->text(), QStringLiteral("Stop"));
    QCOMPARE(m_view->Item<QPushButton>(IDC_LIVE_MEASURE)->text(), QStringLiteral("Measure"));
    // Stopped: Start can act, Stop cannot.
    QVERIFY(m_view->Item<QPushButton>(IDC_LIVE_START)->isEnabled());
    QVERIFY(!m_view->Item<QPushButton>(IDC_LIVE_STOP)->isEnabled());
    QVERIFY(!m_view->Item<QPushButton>(IDC_LIVE_MEASURE)->isEnabled());
    QVERIFY(m_view->Item<QLineEdit>(IDC_LIVE_TEXT));
    const QHeaderView* header = m_view->Table()->horizontalHeader();
    // The Date column is 65 wide and Time is 60; data columns are checked at 60 elsewhere.
    QCOMPARE(header->sectionSize(0), 65);
    QCOMPARE(header->sectionSize(1), 60);
}

// Columns for each outputs case. An unused output with Min on still adds a "Min" column but never
// its alias. With every output and every statistic on, each output adds four columns in the order
// alias, Min, Max, Stdev.
void TestLiveView::columnsFollowTheOutputs_data() {
    QTest::addColumn<LoggerConfig>("cfg");
    QTest::addColumn<QStringList>("data");
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    QTest::addRow("no output in use") << cfg << QStringList();

    LoggerConfig example = cfg;
    UseOutput(example, 0, QStringLiteral("Temp"), 0, 1);
    UseOutput(example, 1, QStringLiteral("Hum"));
    QTest::addRow("aliases and a maximum") << example << QStringList({"Temp", "Max", "Hum"});

    LoggerConfig unused = cfg;
    unused.Outputs[3].Min = 1;
    unused.Outputs[3].Alias = QStringLiteral("never shown");
    QTest::addRow("minimum of an unused output") << unused << QStringList({"Min"});

    LoggerConfig all = cfg;
    QStringList allColumns;
    for (int k = 0; k < kOutputChannelsUsed; ++k) {
        UseOutput(all, k, QStringLiteral("O%1").arg(k + 1), 1, 1, 1);
        allColumns << QStringLiteral("O%1").arg(k + 1) << "Min"
                   << "Max"
                   << "Stdev";
    }
    QTest::addRow("every output with every statistic") << all << allColumns;
}

// A full table of 130 columns, Date and Time plus four per output, is built first, so the second
// update has to remove stale columns, not only add. Every data column must be 60 wide and
// right-aligned, and no message is shown.
void TestLiveView::columnsFollowTheOutputs() {
    QFETCH(LoggerConfig, cfg);
    QFETCH(QStringList, data);
    // Start from a full table: the update removes whatever was there.
    for (int k = 0; k < kOutputChannelsUsed; ++k)
        UseOutput(m_host.cfg, k, QStringLiteral("old"), 1, 1, 1);
    m_view->OnUpdate();
    QCOMPARE(m_view->Model()->columnCount(), 130);

    m_host.cfg.Outputs = cfg.Outputs;
    m_view->OnUpdate();
    QCOMPARE(Headers(), QStringList({"Date", "Time"}) + data);
    const QHeaderView* header = m_view->Table()->horizontalHeader();
    for (int c = 2; c < m_view->Model()->columnCount(); ++c) {
        QCOMPARE(header->sectionSize(c), 60);
        QCOMPARE(m_view->Model()
                         ->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole)
                         .value<Qt::Alignment>() &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
    }
    QVERIFY(m_messages.empty());
}

// In CSV, the columns stay Date and Time until Start builds them from the outputs. A second Start
// changes nothing. After Stop, rows already received arrive within two batch periods, and after
// that the count holds for 400 ms.
void TestLiveView::rowsOfTheLoggerNewestOnTop() {
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"), 0, 1);
    UseOutput(m_host.cfg, 1, QStringLiteral("Hum"));
    m_host.cfg.System.DataFormat = QStringLiteral("CSV");
    LoggerWithOutputs(40);
    // Columns of the outputs as they are at the start, not as they were last shown.
    QCOMPARE(Headers(), QStringList({"Date", "Time"}));

    Click(IDC_LIVE_START);
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivityLive));
    QCOMPARE(Headers(), QStringList({"Date", "Time", "Temp", "Max", "Hum"}));
    Click(IDC_LIVE_START); // already running: nothing happens
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivityLive));

    CLiveTableModel* model = m_view->Model();
    QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() >= 4, 5000);
    Click(IDC_LIVE_STOP);
    QCOMPARE(ActivityFlags.load(), 0u);
    QVERIFY(!theSerialPort.IsOpen());

    // Rows received before the stop still come in with the next batch.
    QTest::qWait(CLiveView::kRowBatchMs * 2);
    const int rows = model->rowCount();
    QTest::qWait(400);
    QCOMPARE(model->rowCount(), rows);
    for (int r = 0; r < rows; ++r) {
        QVERIFY(QDate::fromString(model->Cell(r, 0), QStringLiteral("dd.MM.yyyy")).isValid());
        QVERIFY(QTime::fromString(model->Cell(r, 1), QStringLiteral("hh:mm:ss")).isValid());
        // The simulator writes Max 5 above the value, so the difference must come out as 5.
        QCOMPARE(model->Cell(r, 3).toDouble() - model->Cell(r, 2).toDouble(), 5.0);
        QVERIFY(!model->Cell(r, 4).isEmpty());
        if (r > 0) {
            // Comparing the hh:mm:ss text works as a time order because every row falls on the
            // same day.
            QVERIFY2(model->Cell(r - 1, 1) >= model->Cell(r, 1), "the newest row is on top");
        }
    }
    QVERIFY(m_messages.empty());

    // Starting again rebuilds the columns from the outputs now and empties the table.
    m_host.cfg.Outputs[1].Input = QStringLiteral("0");
    // With the simulator's rows stopped, no row can arrive, so the table stays at zero after the
    // new Start.
    m_sim.StopLive();
    Click(IDC_LIVE_START);
    QCOMPARE(Headers(), QStringList({"Date", "Time", "Temp", "Max"}));
    QCOMPARE(model->rowCount(), 0);
    Click(IDC_LIVE_STOP);
}

// While kActivitySend is held, Start neither takes the link nor rebuilds the columns, and Stop
// leaves the other task's bit alone.
void TestLiveView::startWhileAnotherTaskRunsDoesNothing() {
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"));
    LoggerWithOutputs(30);
    ActivityFlags = kActivitySend;
    Click(IDC_LIVE_START);
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivitySend));
    QVERIFY(!m_view->Runner().IsRunning());
    QCOMPARE(Headers(), QStringList({"Date", "Time"}));
    // Stop takes only its own bit.
    Click(IDC_LIVE_STOP);
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivitySend));
    QVERIFY(m_messages.empty());
}

// OnUpdate while the task runs stops it with one "Notification" box without an icon, empties the
// table and rebuilds the columns. A second update after the queued batches would have arrived must
// still find the table empty and show no message.
void TestLiveView::updateStopsARunningTaskWithItsNotification() {
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"));
    LoggerWithOutputs(30);
    Click(IDC_LIVE_START);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->Model()->rowCount() >= 1, 5000);

    m_view->OnUpdate();
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].caption, QStringLiteral("Notification"));
    QCOMPARE(m_messages[0].text, QStringLiteral("LiveView Stopped"));
    QCOMPARE(m_messages[0].icon, MessageIcon::None);
    QCOMPARE(ActivityFlags.load(), 0u);
    QVERIFY(!theSerialPort.IsOpen());
    QCOMPARE(m_view->Model()->rowCount(), 0);
    QCOMPARE(Headers(), QStringList({"Date", "Time", "Temp"}));

    // Rows the task received before it stopped belong to the emptied table's
    // past: the update's emptying wins over them.
    QTest::qWait(CLiveView::kRowBatchMs * 2);
    m_view->OnUpdate();
    QCOMPARE(m_view->Model()->rowCount(), 0);
    QCOMPARE(m_messages.size(), size_t(1)); // no task runs: no notification
}

// With no port chosen the runner ends by itself with an error box, and the bit is freed. The
// columns that Start built stay, and no row arrives.
void TestLiveView::portFailureShowsItsMessageAndFreesTheLink() {
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"));
    m_host.cfg.Link.PortName.clear(); // no port chosen
    Click(IDC_LIVE_START);
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->Runner().IsRunning(), 5000);
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].caption, QStringLiteral("Error Message"));
    QCOMPARE(m_messages[0].text,
             QStringLiteral("Communication Error. Check PC baud rate setting, please."));
    QCOMPARE(m_messages[0].icon, MessageIcon::Error);
    QCOMPARE(ActivityFlags.load(), 0u);
    QCOMPARE(Headers(), QStringList({"Date", "Time", "Temp"}));
    QCOMPARE(m_view->Model()->rowCount(), 0);
}

// Destroying the view while rows arrive must end the task within a second, silently, with the bit
// cleared and the port closed.
void TestLiveView::closingTheFormEndsTheTask() {
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"));
    LoggerWithOutputs(30);
    Click(IDC_LIVE_START);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->Model()->rowCount() >= 1, 5000);
    QElapsedTimer timer;
    timer.start();
    m_view.reset();
    QVERIFY(timer.elapsed() < 1000);
    QCOMPARE(ActivityFlags.load(), 0u);
    QVERIFY(!theSerialPort.IsOpen());
    QVERIFY(m_messages.empty());
}

// After the stop and the last batch, the text line shows the last received line unsplit. Its first
// two space-separated fields are the top row's date and time.
void TestLiveView::textLineShowsTheLastLineAndLoadsTheUnsplitText() {
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"));
    LoggerWithOutputs(30);
    auto* text = m_view->Item<QLineEdit>(IDC_LIVE_TEXT);
    Click(IDC_LIVE_START);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->Model()->rowCount() >= 2, 5000);
    Click(IDC_LIVE_STOP);
    QTest::qWait(CLiveView::kRowBatchMs * 2);
    const QString shown = text->text();
    // The shown line has to parse as a live row with a space as separator; the meaning of the
    // third argument is not checked here.
    QVERIFY(ParseLiveRow(shown, ' ', 1).has_value());
    QCOMPARE(shown.section(u' ', 0, 1),
             m_view->Model()->Cell(0, 0) + QLatin1Char(' ') + m_view->Model()->Cell(0, 1));

    // Storing the text line leaves the received stream alone.
    text->setText(QStringLiteral("typed"));
    // UpdateData(true) copies the control into LiveText, and UpdateData(false) writes it back;
    // received rows do not overwrite the typed text.
    m_view->UpdateData(true);
    QCOMPARE(m_view->LiveText(), QStringLiteral("typed"));
    m_view->UpdateData(false);
    QCOMPARE(text->text(), QStringLiteral("typed"));
}

// With five rows shown, Ctrl+C on the table with nothing selected leaves the clipboard empty. Rows
// 3 and 1 are selected in that order but copied in table order, so 10:00:03 comes before 10:00:01.
void TestLiveView::copyPutsTheSelectedRowsWithTheHeaderOnTheClipboard() {
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"));
    UseOutput(m_host.cfg, 1, QStringLiteral("Hum, rel."));
    m_view->OnUpdate();
    PutRows(5);
    QTableView* table = m_view->Table();
    m_view->show();
    table->setFocus();
    QApplication::clipboard()->clear();
    // Nothing selected: nothing copied.
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QApplication::clipboard()->text().isEmpty());

    table->selectRow(3);
    table->selectionModel()->select(m_view->Model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    // In the table's order, newest first; the caption with a comma stays
    // as it is between tabs.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Date\tTime\tTemp\tHum, rel.\n"
                                                               "12.03.2019\t10:00:03\t3.2\t3.3\n"
                                                               "12.03.2019\t10:00:01\t1.2\t1.3\n"));
    // CopyTarget gives the view for its own table, and nullptr for the text line, which keeps its
    // own copy.
    QCOMPARE(CLiveView::CopyTarget(table), m_view.get());
    QCOMPARE(CLiveView::CopyTarget(m_view->Item<QLineEdit>(IDC_LIVE_TEXT)), nullptr);
}

// With capacity 3, five rows leave the newest three, 10:00:02 to 10:00:04. The file lists them
// oldest first under a comma-separated header, the opposite of the table's order, and the status
// bar names the count and the path.
void TestLiveView::saveRowsWritesWhatTheTableHolds() {
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"));
    m_view->OnUpdate();
    m_view->Model()->SetCapacity(3);
    PutRows(5);
    const QString path = PathAnswer("rows.csv");
    QTest::mouseClick(m_view->Item<QPushButton>(IDC_LIVE_SAVE_ROWS), Qt::LeftButton);
    QCOMPARE(FileLines(path),
             QList<QByteArray>({"Date,Time,Temp", "12.03.2019,10:00:02,2.2",
                                "12.03.2019,10:00:03,3.2", "12.03.2019,10:00:04,4.2"}));
    QVERIFY(m_messages.empty());
    QCOMPARE(m_host.status, QStringLiteral("3 rows were saved to %1.").arg(path));

    // A name without extension gets the filter's ".csv"; one with another
    // extension keeps it.
    PathAnswer("bare");
    QTest::mouseClick(m_view->Item<QPushButton>(IDC_LIVE_SAVE_ROWS), Qt::LeftButton);
    QCOMPARE(FileLines(m_files.filePath("bare.csv")).size(), 4);
    QVERIFY(!QFile::exists(m_files.filePath("bare")));
    const QString text = PathAnswer("rows.txt");
    QTest::mouseClick(m_view->Item<QPushButton>(IDC_LIVE_SAVE_ROWS), Qt::LeftButton);
    QCOMPARE(FileLines(text).size(), 4);

    // Cancelled: nothing written, nothing said.
    m_host.status.clear();
    // An empty path from the question counts as a cancel.
    m_view->SetAskPath([](const QString&, const QString&) { return QString(); });
    QTest::mouseClick(m_view->Item<QPushButton>(IDC_LIVE_SAVE_ROWS), Qt::LeftButton);
    QVERIFY(m_messages.empty());
    QVERIFY(m_host.status.isEmpty());

    // A path in a folder that does not exist gives a "Save Rows As" error box.
    m_view->SetAskPath(
        [this](const QString&, const QString&) { return m_files.filePath("none/rows.csv"); });
    QTest::mouseClick(m_view->Item<QPushButton>(IDC_LIVE_SAVE_ROWS), Qt::LeftButton);
    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].caption, QStringLiteral("Save Rows As"));
    QVERIFY(m_messages[0].text.startsWith(QStringLiteral("The rows were not saved to")));
    QCOMPARE(m_messages[0].icon, MessageIcon::Error);
}

// Rows every 5 ms in a shown 1000 by 700 window, so the counts below are reached quickly. It
// checks three cases: at the top with no selection, after scrolling down, and at the top with a
// selected row.
void TestLiveView::arrivingRowsDoNotMoveWhatTheUserLooksAt() {
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"));
    // Ninety rows come before the last check: the faster, the sooner.
    LoggerWithOutputs(5);
    m_view->resize(1000, 700);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    CLiveTableModel* model = m_view->Model();
    QTableView* table = m_view->Table();
    Click(IDC_LIVE_START);
    QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() >= 60, 10000);

    // At the top without a selection the newest rows come into view.
    table->scrollToTop();
    QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() >= 70, 5000);
    // At the top with no selection, the view follows the newest row at index 0.
    QCOMPARE(TopVisibleRow(), 0);

    // Scrolled down: the rows in view stay in view.
    table->verticalScrollBar()->setValue(20);
    QTest::qWait(50);
    const int firstRow = TopVisibleRow();
    QVERIFY(firstRow > 0);
    // Date, Time and Temp together identify the row at the top; after ten more rows the same row
    // must still be at the top.
    const QString looked =
        model->Cell(firstRow, 0) + model->Cell(firstRow, 1) + model->Cell(firstRow, 2);
    int rows = model->rowCount();
    QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() >= rows + 10, 5000);
    QTest::qWait(50);
    int top = TopVisibleRow();
    QCOMPARE(model->Cell(top, 0) + model->Cell(top, 1) + model->Cell(top, 2), looked);

    // At the top with a row selected: the selection and the view stay put.
    table->scrollToTop();
    // A selected row keeps its selection as rows arrive above it, and the top of the view stays on
    // the same row, not on index 0.
    table->selectRow(2);
    const QString selected = model->Cell(2, 1) + model->Cell(2, 2);
    const QString shown = model->Cell(0, 1) + model->Cell(0, 2);
    rows = model->rowCount();
    QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() >= rows + 10, 5000);
    QTest::qWait(50);
    const QModelIndexList picked = table->selectionModel()->selectedRows();
    QCOMPARE(picked.size(), 1);
    QCOMPARE(model->Cell(picked[0].row(), 1) + model->Cell(picked[0].row(), 2), selected);
    top = TopVisibleRow();
    QCOMPARE(model->Cell(top, 1) + model->Cell(top, 2), shown);
    Click(IDC_LIVE_STOP);
}

// Stopped reads "Stopped · 0 rows", with Start enabled and Stop disabled; running reverses the
// buttons and names the port and bit rate. FlushRows brings in pending rows, so the row count and
// the last row's date and time in the state line match the model.
void TestLiveView::stateLineFollowsTheTask() {
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"));
    QCOMPARE(m_view->StateText(), QStringLiteral("Stopped \u00b7 0 rows"));
    auto* start = m_view->Item<QPushButton>(IDC_LIVE_START);
    auto* stop = m_view->Item<QPushButton>(IDC_LIVE_STOP);
    QVERIFY(start->isEnabled() && !stop->isEnabled());
    LoggerWithOutputs(30);
    Click(IDC_LIVE_START);
    QVERIFY(!start->isEnabled() && stop->isEnabled());
    QVERIFY(m_view->StateText().startsWith(QStringLiteral("Running on COM7 at 115200 bit/s")));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->Model()->rowCount() >= 3, 5000);
    m_view->FlushRows();
    const QString state = m_view->StateText();
    QVERIFY2(state.contains(QStringLiteral("%1 rows").arg(m_view->Model()->rowCount())),
             qPrintable(state));
    QVERIFY2(state.contains(QStringLiteral("last row ") + m_view->Model()->Cell(0, 0) +
                            QLatin1Char(' ') + m_view->Model()->Cell(0, 1)),
             qPrintable(state));
    QVERIFY(!state.contains(QStringLiteral("No row for")));

    // The logger falls silent (service mode, a wrong bit rate): a warning.
    m_view->SetSilenceWarningMs(400);
    m_sim.StopLive();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->StateText().contains(QStringLiteral(
                                 "check the bit rate, and that the logger is not in service mode")),
                             5000);
    // The whole warning fits the state line.
    auto* label = m_view->Item<QLabel>(IDC_LIVE_STATE);
    QVERIFY(label->wordWrap());
    // The word-wrapped label must need no more height than it has, so the whole warning shows.
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
             qPrintable(QStringLiteral("%1 > %2")
                            .arg(label->heightForWidth(label->width()))
                            .arg(label->height())));
    Click(IDC_LIVE_STOP);
    QVERIFY(start->isEnabled() && !stop->isEnabled());
    QVERIFY(m_view->StateText().startsWith(QStringLiteral("Stopped \u00b7 ")));
    QVERIFY(!m_view->StateText().contains(QStringLiteral("No row for")));
}

// The simulator gets Temp, Max and Hum, three values, before Hum is dropped from the host, so the
// table has only two data columns. The mismatch shows as a notice, and the state line counts the
// table's rows as not matching; no message box appears.
void TestLiveView::rowsThatDoNotFitAreCountedAndNamedOnce() {
    // The logger writes three values, the program's outputs name two.
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"), 0, 1);
    UseOutput(m_host.cfg, 1, QStringLiteral("Hum"));
    LoggerWithOutputs(30);
    m_host.cfg.Outputs[1].Input = QStringLiteral("0");
    Click(IDC_LIVE_START);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->Model()->rowCount() >= 3, 5000);
    Click(IDC_LIVE_STOP);
    QCOMPARE(m_view->NoticeText(), QStringLiteral("rows carry 3 values, the table has 2 columns: "
                                                  "retrieve the logger's configuration"));
    QTest::qWait(CLiveView::kRowBatchMs * 2);
    m_view->RefreshState();
    QVERIFY2(
        m_view->StateText().contains(
            QStringLiteral("%1 rows do not match the columns").arg(m_view->Model()->rowCount())),
        qPrintable(m_view->StateText()));
    QVERIFY(m_messages.empty()); // a notice, not a box in the way of every row

    // Matching columns: no notice.
    m_host.cfg.Outputs[1].Input = QStringLiteral("A1_X");
    Click(IDC_LIVE_START);
    QVERIFY(m_view->NoticeText().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(m_view->Model()->rowCount() >= 2, 5000);
    Click(IDC_LIVE_STOP);
    QVERIFY(m_view->NoticeText().isEmpty());
}

// The table keeps only five rows while the recording takes every row. The recorded file adds a
// Received column with an ISO time in milliseconds.
void TestLiveView::recordingKeepsEveryRowWhileTheTableDropsOld() {
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"), 0, 1);
    LoggerWithOutputs(20);
    m_view->Model()->SetCapacity(5);
    Click(IDC_LIVE_START);
    const QString path = PathAnswer("rec.csv");
    // Only the answer "rec" is given to the question; the recorder adds ".csv", which is why path
    // was computed from "rec.csv".
    PathAnswer("rec"); // ".csv" added
    Click(IDC_LIVE_RECORD);
    QCOMPARE(m_view->Item<QPushButton>(IDC_LIVE_RECORD)->text(), QStringLiteral("Stop Recording"));
    QVERIFY(m_view->StateText().contains(QStringLiteral("recording to ") + path));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->Recorder().RowsWritten() >= 15, 10000);
    Click(IDC_LIVE_STOP);
    QTest::qWait(CLiveView::kRowBatchMs * 2);
    m_view->FlushRows();
    Click(IDC_LIVE_RECORD); // ends the recording
    QCOMPARE(m_view->Item<QPushButton>(IDC_LIVE_RECORD)->text(), QStringLiteral("Record..."));

    const QList<QByteArray> lines = FileLines(path);
    CLiveTableModel* model = m_view->Model();
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(lines.size() - 1, int(m_view->Recorder().RowsWritten()));
    QCOMPARE(lines[0], QByteArray("Date,Time,Temp,Max,Received"));
    // The newest five recorded rows are the table's rows, newest on top.
    for (int r = 0; r < 5; ++r) {
        // The last five lines, read backwards and without the Received cell, must equal table rows
        // 0 to 4.
        QList<QByteArray> cells = lines[lines.size() - 1 - r].split(',');
        QVERIFY(QDateTime::fromString(QString::fromLatin1(cells.takeLast()), Qt::ISODateWithMs)
                    .isValid());
        QCOMPARE(QString::fromLatin1(cells.join(',')), model->RowCells(r).join(u','));
    }
    QVERIFY(m_messages.empty());
}

// A 300-byte file size limit makes writes fail after a few rows. SIGXFSZ is ignored, so going over
// the limit makes the write fail with an error instead of ending the process. Both the limit and
// the handler are restored once the first message comes.
void TestLiveView::aFailingRecordingStopsAloneTheRowsGoOn() {
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"));
    LoggerWithOutputs(20);
    // The disk fills up after a few rows: a file size limit of 300 bytes.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{300, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const QString path = PathAnswer("rec.csv");
    // Recording from before the start: the form shows the outputs' columns,
    // so the start keeps the recording going.
    m_view->OnUpdate();
    Click(IDC_LIVE_RECORD);
    Click(IDC_LIVE_START);
    QVERIFY(m_view->Recorder().IsRecording());
    QTRY_VERIFY_WITH_TIMEOUT(!m_messages.empty(), 10000);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(m_messages.size(), size_t(1));
    QCOMPARE(m_messages[0].caption, QStringLiteral("Record Rows"));
    QVERIFY2(m_messages[0].text.startsWith(QStringLiteral("Recording to %1 stopped: ").arg(path)),
             qPrintable(m_messages[0].text));
    // The failure ends only the recording: the button reverts, the runner keeps going and rows
    // keep arriving.
    QVERIFY(!m_view->Recorder().IsRecording());
    QCOMPARE(m_view->Item<QPushButton>(IDC_LIVE_RECORD)->text(), QStringLiteral("Record..."));
    // The live view goes on.
    QVERIFY(m_view->Runner().IsRunning());
    const int rows = m_view->Model()->rowCount();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->Model()->rowCount() > rows + 3, 5000);
    Click(IDC_LIVE_STOP);
    // What is in the file is whole lines.
    const QList<QByteArray> lines = FileLines(path);
    QCOMPARE(lines.size() - 1, int(m_view->Recorder().RowsWritten()));
    // Each recorded line has Date, Time, Temp and Received, so exactly three commas; a partly
    // written line would have fewer.
    for (const QByteArray& line : lines.mid(1))
        QCOMPARE(line.count(','), 3);

    // A target that takes nothing: the recording does not start.
    m_view->SetAskPath([](const QString&, const QString&) { return QStringLiteral("/dev/full"); });
    Click(IDC_LIVE_RECORD);
    QCOMPARE(m_messages.size(), size_t(2));
    QVERIFY(m_messages[1].text.startsWith(QStringLiteral("Cannot record to /dev/full: ")));
    QVERIFY(!m_view->Recorder().IsRecording());
}

// 20000 rows one second apart: Temp follows a sine around 20 and Hum stays 55. The plot opens on
// column 2 only, and draws more than 100 points but at most two per pixel of chart width plus two.
void TestLiveView::plotFollowsTheTableWithBoundedPoints() {
    UseOutput(m_host.cfg, 0, QStringLiteral("Temp"));
    UseOutput(m_host.cfg, 1, QStringLiteral("Hum"));
    m_view->OnUpdate();
    const QDateTime start(QDate(2026, 12, 12), QTime(8, 0));
    const auto rows = [&](int from, int count) {
        QList<LiveRow> list;
        for (int n = from; n < from + count; ++n) {
            const QDateTime when = start.addSecs(n);
            list << LiveRow{
                when.toString("dd.MM.yyyy"),
                when.toString("hh:mm:ss"),
                {QString::number(20 + std::sin(n / 50.0), 'f', 2), QStringLiteral("55")},
                2,
                {}};
        }
        return list;
    };
    m_view->Model()->InsertRowsOnTop(rows(0, 20000));
    Click(IDC_LIVE_PLOT);
    CLivePlotWindow* plot = m_view->PlotWindow();
    QVERIFY(plot);
    QVERIFY(QTest::qWaitForWindowExposed(plot));
    QCOMPARE(plot->PlottedColumns(), QList<int>({2}));
    const int width = plot->ChartView()->width();
    QVERIFY(plot->DrawnPointCounts()[0] > 100);
    QVERIFY(plot->DrawnPointCounts()[0] <= 2 * width + 2);

    // A larger window: the chart takes the room and draws for its new width.
    const QSize chart = plot->ChartView()->size();
    const int drawn = plot->DrawnPointCounts()[0];
    // Enlarging the window by 600 by 300 must grow the chart by the same amount, and the drawing
    // is redone for the new width, with more points but still within the bound.
    plot->resize(plot->width() + 600, plot->height() + 300);
    QTRY_VERIFY(plot->ChartView()->width() >= chart.width() + 600);
    QVERIFY(plot->ChartView()->height() >= chart.height() + 300);
    QVERIFY(plot->DrawnPointCounts()[0] > drawn);
    QVERIFY(plot->DrawnPointCounts()[0] <= 2 * plot->ChartView()->width() + 2);

    // Both columns; the table's batches come into the plot.
    plot->SetPlottedColumns({2, 3});
    QCOMPARE(plot->DrawnPointCounts().size(), 2);
    // With few rows no decimation happens: 5 rows give 5 points per column, and 3 more inserted on
    // top give 8.
    m_view->Model()->RemoveAllRows();
    m_view->Model()->InsertRowsOnTop(rows(0, 5));
    QCOMPARE(plot->DrawnPointCounts(), QList<int>({5, 5}));
    m_view->Model()->InsertRowsOnTop(rows(5, 3));
    QCOMPARE(plot->DrawnPointCounts(), QList<int>({8, 8}));

    // A new table (new columns at a start or an update): the choice stays
    // where the column is still there.
    m_host.cfg.Outputs[1].Input = QStringLiteral("0");
    m_view->OnUpdate();
    QCOMPARE(plot->PlottedColumns(), QList<int>({2}));
    QCOMPARE(plot->DrawnPointCounts(), QList<int>({0}));
}

// Builds the main function that runs TestLiveView's slots as a Qt Test program.
QTEST_MAIN(TestLiveView)
#include "tst_liveview.moc"
