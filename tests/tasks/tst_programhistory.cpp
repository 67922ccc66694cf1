// Logger > History... doing what reaches beyond the dialog: Synchronise
// against a team's bare repository in a temporary folder (read back with the
// git command line), and Send This Version against the simulated logger.
#include "activity.h"
#include "configscript.h"
#include "historycommands.h"
#include "historydialog.h"
#include "historysync.h"
#include "linkpanel.h"
#include "programloggertest.h"
#include "simanswers.h"
#include "view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>

namespace corvina {

namespace {

constexpr TaskPacing kQuick{{2, 0, 20, 0, 0}, 2};
// The System form and its Name field.
constexpr int kSystemForm = 7;
constexpr int IDC_NAME = 1526;
const HistoryAuthor kTess{"Tess Tech", "tess@example.org"};
const HistoryAuthor kRon{"Ron Roamer", "ron@example.org"};

// git in folder; its standard output trimmed, and a failed test when it fails.
QByteArray Git(const QString& folder, const QStringList& args) {
    QProcess git;
    git.start(QStringLiteral("git"), QStringList{"-C", folder} + args);
    if (!git.waitForFinished(60000) || git.exitCode() != 0) {
        QTest::qFail(qPrintable("git " + args.join(' ') + ": " + git.readAllStandardError()),
                     __FILE__, __LINE__);
        return {};
    }
    return git.readAllStandardOutput().trimmed();
}

// Commits a version of logger sn named name, as recorded on the given day.
QByteArray Record(const QString& root, const QString& sn, const QString& name, int day,
                  const HistoryAuthor& author) {
    CStationHistory history(root);
    LoggerConfig cfg = SimFactoryConfig();
    cfg.System.SN = sn;
    cfg.System.Name = name;
    const HistoryRecord r{sn,
                          EncodeConfigScript(cfg).bytes,
                          QDateTime(QDate(2024, 5, day), QTime(9, 0)),
                          "Retrieve from COM7",
                          {{"Task", "retrieve"}}};
    const RecordResult result = history.Record(r, author);
    if (result.status != RecordStatus::Committed)
        QTest::qFail(qPrintable("not recorded: " + result.error), __FILE__, __LINE__);
    return result.commitId.toLatin1();
}

} // namespace

class TestProgramHistory : public ProgramLoggerTest {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        PrepareRun();
        // No git identity or configuration of the machine's takes part.
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
        qputenv("GIT_CONFIG_GLOBAL", QFile::encodeName(m_home.filePath(".gitconfig")));
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        QFile config(m_home.filePath(".gitconfig"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[user]\n\tname = Tess Tech\n\temail = tess@example.org\n");
    }
    void init() {
        LoggerConfig logger = SimFactoryConfig();
        logger.System.Name = QStringLiteral("Hut 4");
        QVERIFY(StartProgram(logger));
        m_fx->Frame()->TaskRunner().SetPacing(kQuick);
        Form()->Item<QComboBox>(IDC_PORT)->setEditText(QStringLiteral("COM%1").arg(kSimPort));
        m_team = std::make_unique<QTemporaryDir>();
        QVERIFY(m_team->isValid());
        // This PC's history holds two versions of the simulated logger.
        Record(Root(), "12340612", "Hut 1", 1, kTess);
        Record(Root(), "12340612", "Hut 2", 2, kTess);
    }
    void cleanup() {
        StopProgram();
        m_team.reset();
    }

    void synchroniseTakesAndGivesTheTeamsVersions_data();
    void synchroniseTakesAndGivesTheTeamsVersions();
    void sendThisVersionSendsItAfterTheUnsavedQuestion_data();
    void sendThisVersionSendsItAfterTheUnsavedQuestion();

private:
    QString Root() const { return m_fx->Path("data/CorvinaSetup/history"); }
    QString Bare() const { return m_team->filePath("team.git"); }
    QString Colleague() const { return m_team->filePath("ron"); }
    CConfigFormView* Form() const {
        return static_cast<CConfigFormView*>(m_fx->Frame()->GetActiveView());
    }
    CHistoryDialog* Open() {
        m_fx->Frame()->CommandAction(ID_LOGGER_HISTORY)->trigger();
        auto* dialog = m_fx->Frame()->findChild<CHistoryDialog*>();
        if (dialog)
            dialog->Loggers()->selectRow(0);
        return dialog;
    }
    static QString Cell(QTableWidget* t, int row, int column) {
        return t->item(row, column) ? t->item(row, column)->text() : QString();
    }
    qsizetype FirstCommand(const QByteArray& text) const {
        const QList<QByteArray> wire = m_sim->ReceivedCommands();
        for (qsizetype i = 0; i < wire.size(); ++i)
            if (wire[i].startsWith(text))
                return i;
        return -1;
    }

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_team; // the team's remote and a colleague's PC
};

// The colleague shares the team's bare repository with this PC. Cases: the
// colleague recorded another logger (both sides end with both), the same
// logger later (the newer version wins and the message names the logger), a
// remote that cannot be reached and one over http:// (a message; every local
// version stays and nothing is taken).
void TestProgramHistory::synchroniseTakesAndGivesTheTeamsVersions_data() {
    QTest::addColumn<QString>("remote"); // "team", "missing" or "http"
    QTest::addColumn<QString>("colleagueLogger");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("loggers"); // serial number and Name, after the sync
    QTest::addRow("another logger") << "team"
                                    << "55" << true << "in step with 'origin'"
                                    << QStringList{"12340612", "Hut 2", "55", "Pier"};
    QTest::addRow("the same logger") << "team"
                                     << "12340612" << true << "Both sides recorded logger 12340612"
                                     << QStringList{"12340612", "Pier"};
    QTest::addRow("unreachable") << "missing"
                                 << "" << false << "cannot be reached"
                                 << QStringList{"12340612", "Hut 2"};
    QTest::addRow("http") << "http"
                          << "" << false << "http://" << QStringList{"12340612", "Hut 2"};
}

void TestProgramHistory::synchroniseTakesAndGivesTheTeamsVersions() {
    QFETCH(QString, remote);
    QFETCH(QString, colleagueLogger);
    QFETCH(bool, ok);
    QFETCH(QString, said);
    QFETCH(QStringList, loggers);

    Git(m_team->path(), {"init", "-q", "--bare", Bare()});
    if (!colleagueLogger.isEmpty()) {
        Record(Colleague(), colleagueLogger, "Pier", 3, kRon);
        Git(Colleague(), {"remote", "add", "origin", Bare()});
        CStationHistory history(Colleague());
        const SyncResult first = SyncHistory(history, {}, kRon);
        QVERIFY2(first.ok, qPrintable(first.message));
    }
    const QString url = remote == "team"      ? Bare()
                        : remote == "missing" ? m_team->filePath("gone.git")
                                              : QStringLiteral("http://example.org/team.git");
    Git(Root(), {"remote", "add", "origin", url});
    const QByteArray before = Git(Root(), {"rev-parse", "HEAD"});

    CHistoryDialog* dialog = Open();
    QVERIFY(dialog);
    QSignalSpy synchronised(dialog, &CHistoryDialog::synchronised);
    QPushButton* button = dialog->Button("Synchronise");
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(synchronised.wait(60000));
    QCOMPARE(synchronised.at(0).at(0).toBool(), ok);
    QVERIFY2(dialog->State()->text().contains(said), qPrintable(dialog->State()->text()));
    QVERIFY(button->isEnabled());

    QTableWidget* list = dialog->Loggers();
    QStringList shown;
    for (int row = 0; row < list->rowCount(); ++row)
        shown << Cell(list, row, 0) << Cell(list, row, 1);
    QCOMPARE(shown, loggers);
    // Nothing of this PC's is lost.
    const QByteArray after = Git(Root(), {"rev-parse", "HEAD"});
    QProcess ancestor;
    ancestor.start("git", {"-C", Root(), "merge-base", "--is-ancestor", QString(before), "HEAD"});
    QVERIFY(ancestor.waitForFinished(60000));
    QCOMPARE(ancestor.exitCode(), 0);
    if (!ok) {
        QCOMPARE(after, before);
        return;
    }
    // Pushed: the team holds this PC's head, and the colleague gets it.
    QCOMPARE(Git(Bare(), {"rev-parse", "HEAD"}), after);
    CStationHistory colleague(Colleague());
    QVERIFY(SyncHistory(colleague, {}, kRon).ok);
    QCOMPARE(Git(Colleague(), {"rev-parse", "HEAD"}), after);
    QCOMPARE(Git(Root(), {"status", "--porcelain"}), QByteArray());
}

// Send This Version asks about the forms' unsaved changes first: Cancel
// sends nothing and keeps them; Discard sends the version as Send does, the
// backup read first, and the job's line ends in the status bar.
void TestProgramHistory::sendThisVersionSendsItAfterTheUnsavedQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addRow("Cancel") << int(QMessageBox::Cancel);
    QTest::addRow("Discard") << int(QMessageBox::Discard);
}

void TestProgramHistory::sendThisVersionSendsItAfterTheUnsavedQuestion() {
    QFETCH(int, answer);
    // Unsaved changes in the forms.
    m_fx->Frame()->SwitchView(kSystemForm);
    auto* name = m_fx->Frame()->GetActiveView()->Item<QLineEdit>(IDC_NAME);
    name->selectAll();
    QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, "Typed", Qt::NoModifier);
    QVERIFY(m_fx->Frame()->IsModified());

    CHistoryDialog* dialog = Open();
    QVERIFY(dialog);
    dialog->Versions()->selectRow(1); // "Hut 1", the older version
    m_fx->answers.push_back(QMessageBox::StandardButton(answer));
    QTest::mouseClick(dialog->Button("Send This Version"), Qt::LeftButton);
    QCOMPARE(m_fx->questions.size(), size_t(1));
    QVERIFY(m_fx->questions[0].buttons.testFlag(QMessageBox::Discard));

    if (answer == QMessageBox::Cancel) {
        QCOMPARE(ActivityFlags.load(), 0u);
        QVERIFY(m_sim->ReceivedCommands().isEmpty());
        QCOMPARE(m_fx->Frame()->Config().System.Name, QStringLiteral("Typed"));
        QVERIFY(m_fx->Frame()->IsModified());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(ActivityFlags.load(), 0u, 60000);
    QCOMPARE(m_sim->Config().System.Name, QStringLiteral("Hut 1"));
    // The backup read came first, then the version's lines.
    QVERIFY(FirstCommand("System?") >= 0);
    QVERIFY(FirstCommand("System?") < FirstCommand("EWS 0"));
    QVERIFY(FirstCommand("Name Hut 1") > FirstCommand("EWS 0"));
    const QString status = m_fx->Frame()->statusBar()->currentMessage();
    QVERIFY2(status.startsWith("Sent the configuration to logger 12340612 on COM7. The logger "
                               "holds it."),
             qPrintable(status));
    // The history holds what the logger held before, then the version sent.
    QCOMPARE(QString(Git(Root(), {"log", "-3", "--format=%s"})),
             QStringLiteral("Send from COM7: verified\nBackup before send from COM7\n"
                            "Retrieve from COM7"));
    QVERIFY(Git(Root(), {"show", "HEAD~1:loggers/12340612/config.txt"}).contains("Name Hut 4"));
    QVERIFY(!QDir(m_fx->Path("data/CorvinaSetup/backups")).exists());
}

} // namespace corvina

QTEST_MAIN(corvina::TestProgramHistory)
#include "tst_programhistory.moc"
