// The program's safety net against the simulated logger: a backup of what the
// logger holds is recorded in the station history before a Send, the configuration is read back and
// compared after it, and "Compare with Logger" lists the differences in a
// dialog from which the forms can take the logger's configuration.
#include "activity.h"
#include "comparedialog.h"
#include "historycommands.h"
#include "linkpanel.h"
#include "programloggertest.h"
#include "safetycommands.h"
#include "simanswers.h"
#include "stationhistory.h"
#include "view.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>

namespace corvina {

namespace {
constexpr TaskPacing kQuick{{2, 0, 20, 0, 0}, 2};
} // namespace

class TestProgramSafety : public ProgramLoggerTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { PrepareRun(); }
    void init() {
        LoggerConfig logger = SimFactoryConfig();
        logger.System.Name = QStringLiteral("Hut 4");
        QVERIFY(StartProgramOnTheLogger(logger));
        m_fx->Frame()->TaskRunner().SetPacing(kQuick);

        theConfig.System.Name = QStringLiteral("Hut 5");
    }
    void cleanup() { StopProgram(); }

    void backupIsRecordedBeforeASend();
    void retrieveSaysHowTheLoggerComparesWithItsHistory();
    void aBackupThatCannotBeWrittenStopsTheSend_data();
    void aBackupThatCannotBeWrittenStopsTheSend();
    void withTheHistoryOffTheBackupIsAFile();
    void aHistoryThatCannotKeepTheBackupLeavesItToAFile();
    void helpOpensTheBackupsFolder();
    void aFailedBackupAsksBeforeSending_data();
    void aFailedBackupAsksBeforeSending();
    void verifyAfterSendSaysWhatTheLoggerHolds_data();
    void verifyAfterSendSaysWhatTheLoggerHolds();
    void compareListsTheDifferences_data();
    void compareListsTheDifferences();
    void aValueThatWouldNotReadBackIsNotSent();

private:
    CSafetyCommands* Safety() const { return m_fx->Frame()->findChild<CSafetyCommands*>(); }
    void Send() {
        auto* form = static_cast<CConfigFormView*>(m_fx->Frame()->GetActiveView());
        QTest::mouseClick(form->Item<QPushButton>(form->LinkIds().send), Qt::LeftButton);
    }
    // Index of the first command that starts with text, or -1.
    qsizetype FirstCommand(const QByteArray& text) const {
        const QList<QByteArray> wire = m_sim->ReceivedCommands();
        for (qsizetype i = 0; i < wire.size(); ++i)
            if (wire[i].startsWith(text))
                return i;
        return -1;
    }
};

void TestProgramSafety::backupIsRecordedBeforeASend() {
    Safety()->SetVerifyAfterSend(false);
    Send();
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivitySend));
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 30000);
    QCOMPARE(m_sim->Config().System.Name, QStringLiteral("Hut 5"));

    // The backup and the send are versions in the station history; the
    // backups folder is no longer written.
    // (Read through the history's own code: this test runs where no
    // program may be started.)
    CStationHistory history(m_fx->Path("data/CorvinaSetup/history"));
    QVERIFY(history.Open(nullptr));
    const auto versions = history.Versions("12340612", nullptr);
    QVERIFY(versions);
    QCOMPARE(versions->size(), size_t(2));
    QCOMPARE(versions->at(0).subject, "Send from COM7: not verified");
    QCOMPARE(versions->at(1).subject, "Backup before send from COM7");
    QVERIFY(history.FileAt("12340612", versions->at(1).commitId, nullptr)
                ->contains("\r\nName Hut 4\r\n"));
    QVERIFY(history.FileAt("12340612", {}, nullptr)->contains("\r\nName Hut 5\r\n"));
    // It is kept there alone.
    QVERIFY(!QDir(m_fx->Path("data/CorvinaSetup/backups")).exists());
    // The whole read came before the first configuration line.
    QVERIFY(FirstCommand("System?") >= 0);
    QVERIFY(FirstCommand("System?") < FirstCommand("Name "));
    QVERIFY(m_fx->messages.empty());
    // The session log holds both tasks.
    const QDir logs(m_fx->Path("state/CorvinaSetup/logs"));
    const QStringList days = logs.entryList({"*.log"}, QDir::Files);
    QCOMPARE(days.size(), qsizetype(1));
    QFile log(logs.filePath(days[0]));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray transcript = log.readAll();
    QVERIFY(transcript.contains(" backup COM7 115200\n"));
    QVERIFY(transcript.contains(" send COM7 115200\n"));
    QVERIFY(transcript.contains(" > Name Hut 5\\r\n"));
    // Both hold secrets: the user's alone.
    QCOMPARE(QFileInfo(m_fx->Path("data/CorvinaSetup/history")).permissions(),
             QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadOwner |
                 QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(QFileInfo(logs.filePath(days[0])).permissions(),
             QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner);
}

void TestProgramSafety::retrieveSaysHowTheLoggerComparesWithItsHistory() {
    auto* form = static_cast<CConfigFormView*>(m_fx->Frame()->GetActiveView());
    const auto retrieve = [&] {
        // The forms hold changes the retrieve replaces: they are given up.
        m_fx->answers.assign(1, QMessageBox::Discard);
        QTest::mouseClick(form->Item<QPushButton>(form->LinkIds().retrieve), Qt::LeftButton);
        if (!QTest::qWaitFor([] { return ActivityFlags.load() == 0u; }, 30000))
            return QStringLiteral("(the retrieve did not end)");
        return m_fx->Frame()->statusBar()->currentMessage();
    };
    QCOMPARE(retrieve(), QStringLiteral("Retrieved the configuration of logger 12340612 from "
                                        "COM7. Logger 12340612: first version of 12340612 "
                                        "recorded"));
    QString status = retrieve();
    QVERIFY2(status.contains(". Logger 12340612: unchanged since ") &&
                 status.contains(", recorded by "),
             qPrintable(status));
    LoggerConfig changed = m_sim->Config();
    changed.System.Name = QStringLiteral("Hut 9");
    changed.System.MeasInterval = 77;
    m_sim->SetConfig(changed);
    status = retrieve();
    QVERIFY2(status.contains(". Logger 12340612: changed since ") && status.endsWith(": 2 fields"),
             qPrintable(status));
    QVERIFY(m_fx->messages.empty());
}

void TestProgramSafety::aBackupThatCannotBeWrittenStopsTheSend_data() {
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("reason");
    // A file where the history and the backups folder would be made.
    QTest::addRow("no data folder") << "data/CorvinaSetup"
                                    << "";
}

// A history that opens but cannot store a version.
static bool BlockTheHistory(AppFixture& fx, const QString& blocked) {
    CStationHistory history(fx.Path("data/CorvinaSetup/history"));
    if (!history.Open(nullptr) || !QDir(fx.Path(blocked)).removeRecursively())
        return false;
    QFile blocker(fx.Path(blocked));
    if (!blocker.open(QIODevice::WriteOnly))
        return false;
    blocker.close();
    return true;
}

void TestProgramSafety::aBackupThatCannotBeWrittenStopsTheSend() {
    QFETCH(QString, blocked);
    QFETCH(QString, reason);
    QVERIFY(QDir().mkpath(QFileInfo(m_fx->Path(blocked)).path()));
    QFile blocker(m_fx->Path(blocked));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Send();
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 20000);
    QCOMPARE(m_fx->messages.size(), size_t(1));
    const QString text = m_fx->messages[0].text;
    QVERIFY2(text.startsWith(reason) && text.contains("The logger was left as it was."),
             qPrintable(text));
    // The backup read went over the wire, nothing of the send did.
    QVERIFY(FirstCommand("System?") >= 0);
    QCOMPARE(FirstCommand("EWS 0"), qsizetype(-1));
    QCOMPARE(m_sim->Config().System.Name, QStringLiteral("Hut 4"));
    QVERIFY(!QDir(m_fx->Path("data/CorvinaSetup/backups")).exists());
}

// While the program records nothing, the backup before a send is a file in
// the backups folder, as it was before there was a history.
void TestProgramSafety::withTheHistoryOffTheBackupIsAFile() {
    QAction* record = m_fx->Frame()->CommandAction(ID_LOGGER_RECORD_HISTORY);
    QVERIFY(record && record->isCheckable() && record->isChecked());
    record->trigger();
    Safety()->SetVerifyAfterSend(false);
    Send();
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 30000);
    QCOMPARE(m_sim->Config().System.Name, QStringLiteral("Hut 5"));
    QVERIFY(m_fx->messages.empty());
    const QStringList files =
        QDir(m_fx->Path("data/CorvinaSetup/backups/12340612")).entryList(QDir::Files);
    QCOMPARE(files.size(), qsizetype(1));
    QVERIFY(files[0].endsWith("-before-send.txt"));
    QVERIFY(!QDir(m_fx->Path("data/CorvinaSetup/history")).exists());
    QCOMPARE(QSettings().value("History/Record", true).toBool(), false);
}

// A history that cannot take the backup does not stop the send: the backups
// folder takes it, and the status bar says so.
void TestProgramSafety::aHistoryThatCannotKeepTheBackupLeavesItToAFile() {
    QVERIFY(BlockTheHistory(*m_fx, QStringLiteral("data/CorvinaSetup/history/.git/objects")));
    Safety()->SetVerifyAfterSend(false);
    Send();
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 30000);
    QCOMPARE(m_sim->Config().System.Name, QStringLiteral("Hut 5"));
    QVERIFY(m_fx->messages.empty());
    const QStringList files =
        QDir(m_fx->Path("data/CorvinaSetup/backups/12340612")).entryList(QDir::Files);
    QCOMPARE(files.size(), qsizetype(1));
    const QString status = m_fx->Frame()->statusBar()->currentMessage();
    QVERIFY2(status.contains("The logger's configuration could not be backed up in the station "
                             "history at ") &&
                 status.contains(" It was backed up to ") && status.contains(files[0]),
             qPrintable(status));
}

void TestProgramSafety::helpOpensTheBackupsFolder() {
    QString opened;
    Safety()->SetFolderOpener([&](const QString& path) { opened = path; });
    m_fx->Frame()->CommandAction(ID_HELP_BACKUPS_FOLDER)->trigger();
    QCOMPARE(opened, m_fx->Path("data/CorvinaSetup/backups"));
    QVERIFY(QDir(opened).exists());
    m_fx->Frame()->CommandAction(ID_HELP_LOGS_FOLDER)->trigger();
    QCOMPARE(opened, m_fx->Path("state/CorvinaSetup/logs"));
}

void TestProgramSafety::aFailedBackupAsksBeforeSending_data() {
    QTest::addColumn<int>("answer");
    QTest::addRow("No") << int(QMessageBox::No);
    QTest::addRow("Yes") << int(QMessageBox::Yes);
}

void TestProgramSafety::aFailedBackupAsksBeforeSending() {
    QFETCH(int, answer);
    Safety()->SetVerifyAfterSend(false);
    // The logger takes nothing in service mode but configuration lines: every
    // query of the backup read goes unanswered after the handshake.
    m_sim->SetFaults({.stopAfter = 2});
    m_fx->answers.push_back(QMessageBox::StandardButton(answer));
    // Yes: the logger is mended while the question is up, before the job's
    // thread has the answer.
    if (answer == QMessageBox::Yes)
        SetQuestionHook([this](const QuestionRecord& q) {
            m_sim->SetFaults({});
            m_fx->questions.push_back(q);
            if (m_fx->answers.empty())
                return q.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                                                               : QMessageBox::No;
            const QMessageBox::StandardButton given = m_fx->answers.front();
            m_fx->answers.pop_front();
            return given;
        });
    Send();
    QTRY_VERIFY_WITH_TIMEOUT(!m_fx->questions.empty(), 20000);
    QVERIFY2(m_fx->questions[0].text.contains("Send without a backup?"),
             qPrintable(m_fx->questions[0].text));
    QCOMPARE(m_fx->messages.size(), size_t(1)); // the read's own failure
    if (answer == QMessageBox::No) {
        // The job's thread gives the port back once it has the answer.
        QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 20000);
        QCOMPARE(FirstCommand("EWS 0"), qsizetype(-1));
        return;
    }
    m_sim->SetFaults({});
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 30000);
    QCOMPARE(m_sim->Config().System.Name, QStringLiteral("Hut 5"));
    QVERIFY(!QDir(m_fx->Path("data/CorvinaSetup/backups")).exists());
}

void TestProgramSafety::verifyAfterSendSaysWhatTheLoggerHolds_data() {
    QTest::addColumn<QByteArray>("lost");
    QTest::addColumn<QString>("message");
    QTest::addRow("Kept") << QByteArray() << "The logger holds the configuration that was sent.";
    QTest::addRow("Lost") << QByteArray("Name ")
                          << "The logger holds something else than was sent:\n\n"
                             "System Name: \"Hut 5\" -> \"Hut 4\"";
}

void TestProgramSafety::verifyAfterSendSaysWhatTheLoggerHolds() {
    QFETCH(QByteArray, lost);
    QFETCH(QString, message);
    Safety()->SetBackupBeforeOverwrite(false);
    if (!lost.isEmpty()) {
        SimFaults faults;
        faults.unstoredLines = {lost};
        m_sim->SetFaults(faults);
    }
    Send();
    QTRY_VERIFY_WITH_TIMEOUT(!m_fx->messages.empty(), 40000);
    QTRY_COMPARE(ActivityFlags.load(), 0u);
    QCOMPARE(m_fx->messages.size(), size_t(1));
    QCOMPARE(m_fx->messages[0].text, message);
    // The check never changes the forms' configuration.
    QCOMPARE(theConfig.System.Name, QStringLiteral("Hut 5"));
}

void TestProgramSafety::compareListsTheDifferences_data() {
    QTest::addColumn<bool>("take");
    QTest::addColumn<int>("answer"); // to "Save changes?" before the forms are replaced
    QTest::addRow("Close") << false << int(QMessageBox::NoButton);
    QTest::addRow("Take, Discard") << true << int(QMessageBox::Discard);
    QTest::addRow("Take, Cancel") << true << int(QMessageBox::Cancel);
}

// Taking the logger's configuration replaces the unsaved "Hut 5": it is
// asked about first, and Cancel keeps it.
void TestProgramSafety::compareListsTheDifferences() {
    QFETCH(bool, take);
    QFETCH(int, answer);
    CCompareDialog* dialog = nullptr;
    connect(Safety(), &CSafetyCommands::compareDialogShown, this,
            [&](CCompareDialog* d) { dialog = d; });
    m_fx->Frame()->CommandAction(ID_LOGGER_COMPARE)->trigger();
    QCOMPARE(ActivityFlags.load(), uint32_t(kActivityRetrieve));
    QTRY_VERIFY_WITH_TIMEOUT(dialog, 20000);
    QTRY_COMPARE(ActivityFlags.load(), 0u);

    const QTableWidget* table = dialog->Table();
    QCOMPARE(table->rowCount(), 1);
    QStringList row;
    for (int column = 0; column < 4; ++column)
        row << table->item(0, column)->text();
    QCOMPARE(row, (QStringList{"System", "Name", "Hut 5", "Hut 4"}));
    QCOMPARE(table->horizontalHeaderItem(3)->text(), QStringLiteral("In the logger"));
    QCOMPARE(theConfig.System.Name, QStringLiteral("Hut 5")); // the forms keep theirs

    if (answer != QMessageBox::NoButton)
        m_fx->answers.push_back(QMessageBox::StandardButton(answer));
    QTest::mouseClick(take ? dialog->TakeButton() : dialog->CloseButton(), Qt::LeftButton);
    const bool taken = take && answer == QMessageBox::Discard;
    QCOMPARE(m_fx->questions.size(), size_t(take ? 1 : 0));
    if (take)
        QVERIFY(m_fx->questions[0].text.startsWith(QStringLiteral("Save changes to")));
    QCOMPARE(theConfig.System.Name, taken ? QStringLiteral("Hut 4") : QStringLiteral("Hut 5"));
    QCOMPARE(theConfig.Link.PortName, QStringLiteral("COM%1").arg(kSimPort));
    QVERIFY(m_fx->messages.empty());
}

// A send whose lines would not read back never starts: the message names
// the field, and nothing reaches the logger.
void TestProgramSafety::aValueThatWouldNotReadBackIsNotSent() {
    theConfig.System.Name = QStringLiteral("Weir SN 4");
    Send();
    QCOMPARE(ActivityFlags.load(), 0u);
    QCOMPARE(m_fx->messages.size(), size_t(1));
    QVERIFY2(m_fx->messages[0].text.startsWith(
                 "Nothing was sent. Name: \"Weir SN 4\" would be read as the serial number"),
             qPrintable(m_fx->messages[0].text));
    QTest::qWait(200);
    QVERIFY(m_sim->ReceivedCommands().isEmpty());
    QCOMPARE(m_sim->Config().System.Name, QStringLiteral("Hut 4"));
}

} // namespace corvina

QTEST_MAIN(corvina::TestProgramSafety)
#include "tst_programsafety.moc"
