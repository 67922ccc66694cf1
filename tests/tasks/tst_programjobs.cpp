// What the program says about a logger job against the simulated logger: a
// send whose line goes away half-way ends in one message and is never read
// back; a retrieve and a reset end with their result in the status bar; the
// link panel shows the running job and turns Send into Stop; a click that
// cannot start a task says why; Send while the live view runs asks first.
#include "activity.h"
#include "historydialog.h"
#include "linkpanel.h"
#include "programloggertest.h"
#include "safetycommands.h"
#include "simanswers.h"
#include "view.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace corvina {

namespace {
constexpr TaskPacing kQuick{{2, 0, 20, 0, 0}, 2};
} // namespace

class TestProgramJobs : public ProgramLoggerTest {
    Q_OBJECT
public:
    // These look at a job while it runs, pull the cable from under it, or
    // count real seconds of a silent logger.
    TestProgramJobs()
        : ProgramLoggerTest({"aSendCutOffHalfWayEndsInOneMessage",
                             "theLinkPanelShowsTheJobAndStopEndsIt",
                             "aSilentLoggerIsShownWaiting"}) {}

private Q_SLOTS:
    void initTestCase() { PrepareRun(); }
    void init() {
        LoggerConfig logger = SimFactoryConfig();
        logger.System.Name = QStringLiteral("Hut 4");
        QVERIFY(StartProgramOnTheLogger(logger));

        theConfig.System.Name = QStringLiteral("Hut 5");
    }
    void cleanup() { StopProgram(); }

    void aSendCutOffHalfWayEndsInOneMessage();
    void retrieveAndResetSayWhatTheyDid_data();
    void retrieveAndResetSayWhatTheyDid();
    void aFailureLeavesTheProgressBarAtZero();
    void theLinkPanelShowsTheJobAndStopEndsIt_data();
    void theLinkPanelShowsTheJobAndStopEndsIt();
    void aClickWhileBusySaysWhy();
    void aSilentLoggerIsShownWaiting();
    void findLoggerSpeedOffersTheBitRateThatAnswers();

private:
    CConfigFormView* Form() const {
        return static_cast<CConfigFormView*>(m_fx->Frame()->GetActiveView());
    }
    QPushButton* Button(int id) const { return Form()->Item<QPushButton>(id); }
    QString Status() const { return m_fx->Frame()->statusBar()->currentMessage(); }
    qsizetype FirstCommand(const QByteArray& text) const {
        const QList<QByteArray> wire = m_sim->ReceivedCommands();
        for (qsizetype i = 0; i < wire.size(); ++i)
            if (wire[i].startsWith(text))
                return i;
        return -1;
    }
};

void TestProgramJobs::aSendCutOffHalfWayEndsInOneMessage() {
    m_fx->Frame()->TaskRunner().SetPacing(kQuick);
    // Open, in the message that follows, shows the history.
    m_fx->answers.push_back(QMessageBox::Open);
    Button(Form()->LinkIds().send)->click();
    // The cable goes in the middle of the configuration lines; the logger is
    // back at once, so a read-back would reach it.
    QTRY_VERIFY_WITH_TIMEOUT(FirstCommand("EWS 0") >= 0 &&
                                 m_sim->ReceivedCommands().size() > FirstCommand("EWS 0") + 36,
                             30000);
    m_sim->Stop();
    QString error;
    QVERIFY2(m_sim->Start(kSimPort, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 30000);

    QVERIFY(m_fx->messages.empty());
    QCOMPARE(m_fx->questions.size(), size_t(1));
    const QuestionRecord& q = m_fx->questions[0];
    QVERIFY2(q.text.startsWith("The send failed on COM7 after line "), qPrintable(q.text));
    QVERIFY2(q.text.contains(QRegularExpression(" after line [1-9][0-9]* of 1[0-9][0-9]\\.\n")),
             qPrintable(q.text));
    QVERIFY2(q.text.contains("partly configured"), qPrintable(q.text));
    // The configuration of before is a version of the station history, which
    // Open the History shows.
    QVERIFY2(q.text.contains(QRegularExpression(
                 "\nIts configuration before the send was kept in the station history "
                 "\\(version [0-9a-f]{7}\\)\\.$")),
             qPrintable(q.text));
    QVERIFY(!QDir(m_fx->Path("data/CorvinaSetup/backups")).exists());
    QVERIFY(q.buttons.testFlag(QMessageBox::Retry) && q.buttons.testFlag(QMessageBox::Open));
    QVERIFY(q.buttonTexts.contains({QMessageBox::Open, QStringLiteral("Open the History")}));
    QVERIFY(m_fx->Frame()->findChild<CHistoryDialog*>());
    QCOMPARE(q.icon, QMessageBox::Warning);
    QVERIFY(m_sim->ReceivedCommands().isEmpty()); // no read-back
    QVERIFY2(Status().startsWith("The send failed on COM7"), qPrintable(Status()));
    QCOMPARE(Form()->Progress()->value(), 0);
}

void TestProgramJobs::retrieveAndResetSayWhatTheyDid_data() {
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QString>("line");
    QTest::addRow("Retrieve") << false
                              << "Retrieved the configuration of logger 12340612 from COM7.";
    QTest::addRow("Reset") << true << "Logger on COM7 reset to its factory configuration.";
}

void TestProgramJobs::retrieveAndResetSayWhatTheyDid() {
    QFETCH(bool, reset);
    QFETCH(QString, line);
    auto* safety = m_fx->Frame()->findChild<CSafetyCommands*>();
    safety->SetBackupBeforeOverwrite(false);
    if (reset) {
        m_fx->Frame()->SwitchView(7);
        Form()->Item<QComboBox>(IDC_PORT)->setEditText(QStringLiteral("COM%1").arg(kSimPort));
        m_fx->answers.push_back(QMessageBox::Yes);
        Button(1582)->click(); // Set Default Config
    } else {
        m_fx->answers.push_back(QMessageBox::Discard); // the forms' unsaved name
        Button(Form()->LinkIds().retrieve)->click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 20000);
    // The station history may add how the logger compares with its last version.
    QVERIFY2(Status().startsWith(line), qPrintable(Status()));
    QVERIFY(m_fx->messages.empty());
    const QDir logs(m_fx->Path("state/CorvinaSetup/logs"));
    QFile log(logs.filePath(logs.entryList({"*.log"}, QDir::Files).value(0)));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().trimmed().endsWith(line.toUtf8()));
}

void TestProgramJobs::aFailureLeavesTheProgressBarAtZero() {
    m_sim->SetFaults({.stopAfter = 4});
    m_fx->Frame()->TaskRunner().SetPacing({{1, 0, 1, 0, 0}, 2});
    QList<int> values;
    connect(Form()->Progress(), &QProgressBar::valueChanged, this, [&](int v) { values << v; });
    m_fx->answers.push_back(QMessageBox::Discard);
    Button(Form()->LinkIds().retrieve)->click();
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 20000);
    QCOMPARE(m_fx->messages.size(), size_t(1));
    QVERIFY(values.size() > 1 && values.contains(40));
    QCOMPARE(Form()->Progress()->value(), 0);
}

void TestProgramJobs::theLinkPanelShowsTheJobAndStopEndsIt_data() {
    QTest::addColumn<bool>("send");
    QTest::addRow("Send") << true;
    QTest::addRow("Retrieve") << false;
}

// At the protocol's pacing a job is long enough to look at and to stop.
void TestProgramJobs::theLinkPanelShowsTheJobAndStopEndsIt() {
    QFETCH(bool, send);
    auto* safety = m_fx->Frame()->findChild<CSafetyCommands*>();
    safety->SetBackupBeforeOverwrite(false);
    QPushButton* sendButton = Button(Form()->LinkIds().send);
    const QString sendText = sendButton->text();
    if (!send)
        m_fx->answers.push_back(QMessageBox::Discard);
    Button(send ? Form()->LinkIds().send : Form()->LinkIds().retrieve)->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->ReceivedCommands().contains("Service\r"), 20000);
    QTest::qWait(200);
    QCOMPARE(sendButton->text(), QStringLiteral("Stop"));
    QVERIFY(Button(Form()->LinkIds().retrieve)->isHidden());
    QVERIFY(!m_fx->Frame()->CommandAction(ID_LOGGER_COMPARE)->isEnabled());
    const QString shown = Form()->BusyText();
    QVERIFY2(shown.startsWith(send ? "Sending line " : "Reading the logger on COM7"),
             qPrintable(shown));
    QVERIFY2(shown.contains(QRegularExpression(" - 0:[0-9][0-9]$")), qPrintable(shown));
    QCOMPARE(Status(), shown);
    // scripts/busy-picture draws the README's picture of a running send here.
    if (send && qEnvironmentVariableIsSet("CORVINA_BUSY_PICTURE")) {
        QTest::qWait(2500);
        QVERIFY(m_fx->Frame()->grab().save(qEnvironmentVariable("CORVINA_BUSY_PICTURE")));
    }

    // No keeps the job running; Yes ends it within a second.
    // (A retrieve has asked about the forms' unsaved changes before.)
    const size_t asked = m_fx->questions.size();
    m_fx->answers.push_back(QMessageBox::No);
    sendButton->click();
    QCOMPARE(m_fx->questions.size(), asked + 1);
    QCOMPARE(m_fx->questions[asked].text.contains("partly configured"), send);
    QVERIFY(ActivityFlags.load() != 0);
    m_fx->answers.push_back(QMessageBox::Yes);
    QElapsedTimer clock;
    clock.start();
    sendButton->click();
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(ActivityFlags.load(), 0u);
    // A line written just before the stop may still be on its way to the
    // simulated logger; after it, nothing more comes.
    QTest::qWait(100);
    const qsizetype wire = m_sim->ReceivedCommands().size();
    QTest::qWait(300);
    QCOMPARE(m_sim->ReceivedCommands().size(), wire);
    if (send) {
        // The stopped send says so in its one message.
        QCOMPARE(m_fx->questions.size(), asked + 3);
        QVERIFY2(m_fx->questions[asked + 2].text.startsWith("The send was stopped on COM7"),
                 qPrintable(m_fx->questions[asked + 2].text));
    } else {
        QCOMPARE(Status(), QStringLiteral("Stopped on COM7."));
        QCOMPARE(theConfig.System.Name, QStringLiteral("Hut 5"));
    }
    QCOMPARE(sendButton->text(), sendText);
    QVERIFY(!Button(Form()->LinkIds().retrieve)->isHidden());
    QVERIFY(m_fx->Frame()->CommandAction(ID_LOGGER_COMPARE)->isEnabled());
    QVERIFY(m_fx->messages.empty());
}

void TestProgramJobs::aClickWhileBusySaysWhy() {
    // Held by the live view: Send asks before it stops it.
    ActivityFlags = kActivityLive;
    m_fx->answers.push_back(QMessageBox::No);
    Button(Form()->LinkIds().send)->click();
    QCOMPARE(m_fx->questions.size(), size_t(1));
    QCOMPARE(m_fx->questions[0].text, QStringLiteral("Stop the live view and send?"));
    QVERIFY(m_sim->ReceivedCommands().isEmpty());
    // Held by something else: the reason goes to the status bar.
    ActivityFlags = kActivitySend;
    Button(Form()->LinkIds().retrieve)->click();
    QVERIFY2(Status().contains("wait for its end"), qPrintable(Status()));
    m_fx->Frame()->StartDefaultTask();
    QVERIFY2(Status().contains("wait for its end"), qPrintable(Status()));
    QCOMPARE(m_fx->questions.size(), size_t(1));
    ActivityFlags = 0;
}

// The busy text counts the seconds the logger leaves a command unanswered,
// in the link panel and the status bar, and gives way to the step again as
// soon as the logger answers.
void TestProgramJobs::aSilentLoggerIsShownWaiting() {
    // The protocol's read time-outs, which make the seconds of silence, and
    // its pauses compressed, which do not.
    m_fx->Frame()->TaskRunner().SetPacing({TaskPacing{}.Timeouts, 2});
    auto* safety = m_fx->Frame()->findChild<CSafetyCommands*>();
    safety->SetBackupBeforeOverwrite(false);
    QStringList shown;
    connect(&m_fx->Frame()->TaskRunner(), &CJobRunner::step, this,
            [&](const QString& text) { shown << text; });
    const QString waiting = QStringLiteral("Waiting for the logger on COM7: no answer for %1 s");
    const auto retrieve = [&] {
        shown.clear();
        m_fx->answers.push_back(QMessageBox::Discard); // the forms' unsaved name
        Button(Form()->LinkIds().retrieve)->click();
    };

    // A logger that never answers: the count goes up until the task gives up.
    m_sim->SetFaults({.silent = true});
    retrieve();
    QTRY_VERIFY_WITH_TIMEOUT(Form()->BusyText().startsWith(waiting.arg(1) + " - 0:0"), 20000);
    QCOMPARE(Status(), Form()->BusyText());
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 30000);
    QVERIFY2(shown.contains(waiting.arg(2)) && shown.contains(waiting.arg(3)),
             qPrintable(shown.join('|')));
    QCOMPARE(m_fx->messages.size(), size_t(1));
    QVERIFY2(m_fx->messages[0].text.contains("Nothing came back from the logger on COM7"),
             qPrintable(m_fx->messages[0].text));

    // The logger wakes up while the program waits: the step comes back.
    retrieve();
    QTRY_VERIFY_WITH_TIMEOUT(Form()->BusyText().startsWith(waiting.arg(1)), 20000);
    m_sim->SetFaults({});
    QTRY_VERIFY_WITH_TIMEOUT(Form()->BusyText().startsWith("Reading the logger on COM7 - "), 20000);
    QCOMPARE(Status(), Form()->BusyText());
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 60000);
    QCOMPARE(m_fx->messages.size(), size_t(1));
    QVERIFY2(Status().startsWith("Retrieved the configuration of logger 12340612 from COM7."),
             qPrintable(Status()));
}

// Logger > Find Logger Speed against a logger at 2400 bit/s on a line that
// garbles every other bit rate: only the handshake goes out, and the bit rate
// that answered is offered and selected.
void TestProgramJobs::findLoggerSpeedOffersTheBitRateThatAnswers() {
    m_sim->SetFaults({.checkSpeed = true});
    m_sim->SetLineSpeed(2400);
    QCOMPARE(theConfig.Link.PortSpeed, QStringLiteral("115200"));
    m_fx->answers.push_back(QMessageBox::Yes);
    m_fx->Frame()->CommandAction(ID_LOGGER_FIND_SPEED)->trigger();
    QCOMPARE(Status(), QStringLiteral("Finding the bit rate of the logger on COM7..."));
    // The port is taken meanwhile: a task says why it cannot start.
    Button(Form()->LinkIds().retrieve)->click();
    QVERIFY2(Status().contains("wait for its end"), qPrintable(Status()));

    QTRY_COMPARE_WITH_TIMEOUT(m_fx->questions.size(), size_t(1), 60000);
    QCOMPARE(m_fx->questions[0].text,
             QStringLiteral("The logger on COM7 answers at 2400 bit/s.\nSelect 2400 bit/s?"));
    QCOMPARE(Status(), QStringLiteral("The logger on COM7 answers at 2400 bit/s."));
    QCOMPARE(theConfig.Link.PortSpeed, QStringLiteral("2400"));
    QCOMPARE(Form()->Item<QComboBox>(IDC_SPEED)->currentText(), QStringLiteral("2400"));
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 5000);
    QVERIFY(m_fx->messages.empty());

    const QList<QByteArray> wire = m_sim->ReceivedCommands();
    for (const QByteArray& command : wire)
        QVERIFY2(command == "\r" || command == "Exit\r" || command == "Service\r",
                 command.constData());
    QCOMPARE(wire.mid(wire.size() - 4), (QList<QByteArray>{"\r", "Exit\r", "Service\r", "Exit\r"}));
}

} // namespace corvina

QTEST_MAIN(corvina::TestProgramJobs)
#include "tst_programjobs.moc"
