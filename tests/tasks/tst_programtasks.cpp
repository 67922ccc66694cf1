// The program runs the logger tasks: Send and Retrieve on a form start them
// against the simulated logger, the progress bar of the visible form moves,
// a second click while one runs does nothing, and failures end in a message
// box. The factory reset starts only when confirmed, and closing the program
// during a task stops it only when the user agrees.
#include "activity.h"
#include "linkpanel.h"
#include "programloggertest.h"
#include "safetycommands.h"
#include "simanswers.h"
#include "view.h"

#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace corvina {

class TestProgramTasks : public ProgramLoggerTest {
    Q_OBJECT
public:
    // Closing meets a send still running at the protocol's pace.
    TestProgramTasks() : ProgramLoggerTest({"closeDuringSendAsksBeforeStoppingIt"}) {}

private Q_SLOTS:
    void initTestCase() { PrepareRun(); }
    void init() {
        LoggerConfig logger = SimFactoryConfig();
        logger.System.Name = QStringLiteral("Hut 4");
        logger.Analog[0].Measure = 1;
        QVERIFY(StartProgram(logger));
    }
    void cleanup() { StopProgram(); }

    void retrieveFromAFormFillsTheFormsOnce();
    void sendFromAnotherFormWritesTheModel();
    void failureShowsTheErrorMessage();
    void resetStartsOnlyWhenConfirmed_data();
    void resetStartsOnlyWhenConfirmed();
    void closeDuringSendAsksBeforeStoppingIt();

private:
    CConfigFormView* Form() const {
        return static_cast<CConfigFormView*>(m_fx->Frame()->GetActiveView());
    }
    void ChoosePort(const QString& port) {
        auto* combo = Form()->Item<QComboBox>(IDC_PORT);
        combo->setEditText(port);
    }
    void Click(int id) { QTest::mouseClick(Form()->Item<QPushButton>(id), Qt::LeftButton); }
    // Every value the visible form's progress bar takes.
    void RecordProgress() {
        m_progress.clear();
        connect(Form()->Progress(), &QProgressBar::valueChanged, this,
                [this](int v) { m_progress << v; });
    }

    QList<int> m_progress;
};

void TestProgramTasks::retrieveFromAFormFillsTheFormsOnce() {
    ChoosePort(QStringLiteral("COM%1").arg(kSimPort));
    RecordProgress();
    Click(Form()->LinkIds().retrieve);
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivityRetrieve));
    Click(Form()->LinkIds().retrieve);
    Click(Form()->LinkIds().send);
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivityRetrieve));

    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 15000);
    QVERIFY2(m_progress.contains(40) && m_progress.contains(90),
             qPrintable(QString::number(m_progress.size())));
    QTRY_COMPARE(Form()->Progress()->value(), 0);
    QCOMPARE(theConfig.System.Name, QStringLiteral("Hut 4"));
    QCOMPARE(theConfig.Link.PortName, QStringLiteral("COM%1").arg(kSimPort));
    QCOMPARE(m_sim->ReceivedCommands().count("Service\r"), 1);
    QCOMPARE(m_sim->ReceivedCommands().count("?\r"), 1);
    QVERIFY(m_fx->messages.empty());
    // What the logger holds is not in any file yet.
    QCOMPARE(m_fx->Frame()->windowTitle(), QStringLiteral("CorvinaSetup - Untitled *"));
}

void TestProgramTasks::sendFromAnotherFormWritesTheModel() {
    // A full send is long by design; this one runs on a compressed clock.
    m_fx->Frame()->TaskRunner().SetPacing({{2, 0, 20, 0, 0}, 2});
    // The send alone: the backup before it and the check after it have their
    // own tests (tst_programsafety).
    auto* safety = m_fx->Frame()->findChild<CSafetyCommands*>();
    QVERIFY(safety);
    safety->SetBackupBeforeOverwrite(false);
    safety->SetVerifyAfterSend(false);
    // The system form shows these once it is switched to, and stores them
    // back before the send.
    theConfig.System.MeasInterval = 123;
    theConfig.System.Serial1 = QStringLiteral("57600");
    m_fx->Frame()->SwitchView(7);
    ChoosePort(QStringLiteral("COM%1").arg(kSimPort));
    RecordProgress();
    Click(Form()->LinkIds().send);
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivitySend));
    Click(Form()->LinkIds().send);
    Click(Form()->LinkIds().retrieve);

    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 15000);
    QVERIFY(m_progress.contains(50));
    QCOMPARE(m_progress.last(), 0);
    QCOMPARE(m_sim->Config().System.MeasInterval, 123);
    QCOMPARE(m_sim->ReceivedCommands().count("Service\r"), 1);
    QCOMPARE(m_sim->SaveCount(), 2);
    QCOMPARE(theConfig.Link.PortSpeed, QStringLiteral("57600"));
    QVERIFY(m_fx->messages.empty());
}

void TestProgramTasks::failureShowsTheErrorMessage() {
    ChoosePort(QStringLiteral("COM200"));
    Click(Form()->LinkIds().retrieve);
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 5000);
    QCOMPARE(m_fx->messages.size(), size_t(1));
    QCOMPARE(m_fx->messages[0].caption, QStringLiteral("Error Message"));
    QCOMPARE(m_fx->messages[0].text,
             QStringLiteral("Communication Error. Check PC baud rate setting, please."));
    QCOMPARE(m_fx->messages[0].icon, MessageIcon::Error);
}

void TestProgramTasks::resetStartsOnlyWhenConfirmed_data() {
    QTest::addColumn<int>("answer");
    QTest::addRow("No") << int(QMessageBox::No);
    QTest::addRow("Yes") << int(QMessageBox::Yes);
}

void TestProgramTasks::resetStartsOnlyWhenConfirmed() {
    QFETCH(int, answer);
    m_fx->Frame()->SwitchView(7);
    ChoosePort(QStringLiteral("COM%1").arg(kSimPort));
    m_fx->answers.push_back(QMessageBox::StandardButton(answer));
    Form()->Item<QPushButton>(1582)->click(); // Set Default Config
    QCOMPARE(m_fx->questions.size(), size_t(1));
    QCOMPARE(m_fx->questions[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(m_fx->questions[0].defaultButton, QMessageBox::No);
    QVERIFY2(m_fx->questions[0].text.startsWith(
                 QStringLiteral("Reset the logger on COM%1 to its factory configuration?")
                     .arg(kSimPort)),
             qPrintable(m_fx->questions[0].text));
    if (answer == QMessageBox::No) {
        QCOMPARE(ActivityFlags.load(), 0u);
        QTest::qWait(300);
        QVERIFY(m_sim->ReceivedCommands().isEmpty());
        return;
    }
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivityReset));
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 15000);
    QCOMPARE(m_sim->ReceivedCommands().count("SetDefaultConfig\r"), 1);
    QVERIFY(m_fx->messages.empty());
}

// A send runs about 21 seconds at the protocol's pacing: long enough to try
// closing in the middle of it.
void TestProgramTasks::closeDuringSendAsksBeforeStoppingIt() {
    CMainFrame* f = m_fx->Frame();
    ChoosePort(QStringLiteral("COM%1").arg(kSimPort));
    Click(Form()->LinkIds().send);
    QTRY_VERIFY(m_sim->ReceivedCommands().contains("Service\r"));

    m_fx->answers.push_back(QMessageBox::No);
    QVERIFY(!f->close());
    QVERIFY(f->isVisible());
    QCOMPARE(m_fx->questions.size(), size_t(1));
    QVERIFY2(m_fx->questions[0].text.contains(QStringLiteral("partly configured")),
             qPrintable(m_fx->questions[0].text));
    const qsizetype sent = m_sim->ReceivedCommands().size();
    QTRY_VERIFY(m_sim->ReceivedCommands().size() > sent); // still sending
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivitySend));

    m_fx->answers.push_back(QMessageBox::Yes);
    QVERIFY(f->close());
    QCOMPARE(ActivityFlags.load(), 0u);
    QVERIFY(!f->isVisible());
    QCOMPARE(m_fx->questions.size(), size_t(2)); // nothing unsaved to ask about
    const qsizetype stopped = m_sim->ReceivedCommands().size();
    QTest::qWait(500);
    QCOMPARE(m_sim->ReceivedCommands().size(), stopped);
    QVERIFY(m_fx->messages.empty());
}

} // namespace corvina

QTEST_MAIN(corvina::TestProgramTasks)
#include "tst_programtasks.moc"
