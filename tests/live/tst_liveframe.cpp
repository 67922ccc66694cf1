// The live form in the program: it listens on the port stored from another
// form's link panel, a switch to another form stops it with one notification,
// and closing the program while it runs ends it at once.
#include "activity.h"
#include "apptestfixture.h"
#include "linkpanel.h"
#include "liveview.h"
#include "loggermenu.h"
#include "loggersim.h"
#include "serialport.h"
#include "simanswers.h"
#include "taskstarter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

namespace corvina {

namespace {
// The simulator's port number; the forms get it as the text COM7.
constexpr int kSimPort = 7;
}

// Each test runs a fresh AppFixture on the live form, with the simulator sending rows every 30 ms.
// The port and speed come from the configuration form, stored when the view is switched.
class TestLiveFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The environment variable names a temporary folder that lasts as long as the test object.
    void initTestCase() {
        QVERIFY(m_ports.isValid());
        qputenv("CORVINASETUP_PORTS", m_ports.path().toLocal8Bit());
    }
    // The simulator and the frame get the same outputs, output 0 on A1_PT100 as Temp, and the same
    // data format, so the rows fit the table's columns. SwitchView(9) must leave a CLiveView
    // active.
    void init() {
        LoggerConfig logger = SimFactoryConfig();
        logger.Outputs[0].Input = QStringLiteral("A1_PT100");
        logger.Outputs[0].Alias = QStringLiteral("Temp");
        m_sim.SetConfig(logger);
        QString error;
        QVERIFY2(m_sim.Start(kSimPort, &error), qPrintable(error));
        m_sim.StartLive(30);
        m_fx = std::make_unique<AppFixture>();
        QVERIFY(m_fx->Start());
        CMainFrame* f = m_fx->Frame();
        f->Config().Outputs = logger.Outputs;
        f->Config().System.DataFormat = logger.System.DataFormat;
        // The port is chosen on a configuration form; the switch stores it.
        f->GetActiveView()->Item<QComboBox>(IDC_PORT)->setEditText(
            QStringLiteral("COM%1").arg(kSimPort));
        f->GetActiveView()->Item<QComboBox>(IDC_SPEED)->setEditText(QStringLiteral("115200"));
        f->SwitchView(9);
        QVERIFY(Live());
    }
    // The fixture goes first, ending any live task, before the simulator stops.
    void cleanup() {
        m_fx.reset();
        m_sim.Stop();
    }

    void switchingAwayStopsTheTaskWithOneNotification();
    void closingTheProgramEndsARunningTask();
    void editCopyCopiesTheLiveTablesSelectedRows();
    void aRetrieveFromTheLiveFormStopsItFirst();

private:
    // Null when the active view is not a CLiveView.
    CLiveView* Live() const { return qobject_cast<CLiveView*>(m_fx->Frame()->GetActiveView()); }
    // Clicking Start must set kActivityLive at once. Then it waits up to five seconds for two rows
    // and checks that the columns are Date, Time and Temp.
    void StartAndWaitForRows() {
        QTest::mouseClick(Live()->Item<QPushButton>(IDC_LIVE_START), Qt::LeftButton);
        QCOMPARE(ActivityFlags.load(), uint32_t(kActivityLive));
        QTRY_VERIFY_WITH_TIMEOUT(Live()->Model()->rowCount() >= 2, 5000);
        QCOMPARE(Live()->Model()->Captions(), QStringList({"Date", "Time", "Temp"}));
    }
    // Counts the recorded messages whose text is "LiveView Stopped".
    int Notifications() const {
        int n = 0;
        for (const auto& m : m_fx->messages)
            n += m.text == u"LiveView Stopped";
        return n;
    }

    QTemporaryDir m_ports;
    LoggerSim m_sim;
    std::unique_ptr<AppFixture> m_fx;
};

// Switching to form 5 stops the task, closes the port and empties the table, with one
// notification. Switching to form 2 and back to 9 must add no message at all, since nothing runs
// any more.
void TestLiveFrame::switchingAwayStopsTheTaskWithOneNotification() {
    StartAndWaitForRows();
    CLiveView* live = Live();
    m_fx->Frame()->SwitchView(5);
    QCOMPARE(Notifications(), 1);
    QCOMPARE(ActivityFlags.load(), 0u);
    QVERIFY(!theSerialPort.IsOpen());
    QCOMPARE(live->Model()->rowCount(), 0);
    m_fx->Frame()->SwitchView(2);
    m_fx->Frame()->SwitchView(9);
    QCOMPARE(Notifications(), 1);
    QCOMPARE(m_fx->messages.size(), size_t(1));
}

// Destroying the fixture closes the program while rows arrive. It must take under two seconds and
// leave no bit set and no port open.
void TestLiveFrame::closingTheProgramEndsARunningTask() {
    StartAndWaitForRows();
    QElapsedTimer timer;
    timer.start();
    m_fx.reset();
    QVERIFY(timer.elapsed() < 2000);
    QCOMPARE(ActivityFlags.load(), 0u);
    QVERIFY(!theSerialPort.IsOpen());
}

// Logger Retrieve while the live form shows: the user's Yes stops the live
// view, and the retrieve starts.
void TestLiveFrame::aRetrieveFromTheLiveFormStopsItFirst() {
    // The launcher is replaced, so the retrieve is only recorded and never run. The answers go to
    // the two questions in order: Discard for the unsaved form changes, then Yes for the stop.
    StartAndWaitForRows();
    std::vector<LoggerTaskKind> started;
    m_fx->Frame()->Tasks().SetLauncher([&](LoggerTaskKind t) { started.push_back(t); });
    // The forms' changes (the outputs set above) are not kept; then the stop.
    m_fx->answers = {QMessageBox::Discard, QMessageBox::Yes};
    m_fx->Frame()->CommandAction(ID_LOGGER_RETRIEVE)->trigger();
    QCOMPARE(m_fx->questions.size(), size_t(2));
    QCOMPARE(m_fx->questions[1].text, QStringLiteral("Stop the live view and retrieve?"));
    QCOMPARE(started, std::vector<LoggerTaskKind>{LoggerTaskKind::Retrieve});
    // The live bit is handed over to kActivityRetrieve. It is cleared by hand because the
    // recording launcher never runs a task that would clear it.
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivityRetrieve));
    ClearActivityBit(LoggerTaskKind::Retrieve);
}

// After Stop, waiting two batch periods lets the last rows in, so row 1 no longer moves before the
// copy. The Copy action is enabled only while the live table has focus, and it copies the header
// and the selected row, tab-separated, each ending with a newline.
void TestLiveFrame::editCopyCopiesTheLiveTablesSelectedRows() {
    StartAndWaitForRows();
    QTest::mouseClick(Live()->Item<QPushButton>(IDC_LIVE_STOP), Qt::LeftButton);
    QTest::qWait(CLiveView::kRowBatchMs * 2);
    auto* copy = m_fx->Frame()->findChild<QAction*>(QStringLiteral("57634"));
    QVERIFY(copy);
    QTableView* table = Live()->Table();
    m_fx->Frame()->activateWindow();
    table->setFocus();
    QTRY_VERIFY(table->hasFocus());
    QVERIFY(copy->isEnabled());
    table->selectRow(1);
    QApplication::clipboard()->clear();
    copy->trigger();
    CLiveTableModel* model = Live()->Model();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("Date\tTime\tTemp\n") + model->RowCells(1).join(u'\t') + u'\n');
    // Elsewhere Copy is the focused control's own.
    Live()->Item<QPushButton>(IDC_LIVE_START)->setFocus();
    QTRY_VERIFY(!copy->isEnabled());
}

} // namespace corvina

// Builds the main function that runs TestLiveFrame's slots as a Qt Test program.
QTEST_MAIN(corvina::TestLiveFrame)
#include "tst_liveframe.moc"
