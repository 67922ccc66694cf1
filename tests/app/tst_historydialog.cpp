// Logger > History... over a history made in the fixture's data folder: the
// lists, the differences between two versions and with the forms, and
// Open This Version as an unsaved configuration; the logger's clock and its
// drift.
#include "apptestfixture.h"
#include "clockoffset.h"
#include "configscript.h"
#include "historycommands.h"
#include "historydialog.h"
#include "mainfrm.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

namespace corvina {

// The lambda captures cfg by reference, so a field set between calls stays in every later version,
// while each call sets only the name.
class TestHistoryDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts from a fresh fixture whose history holds three committed versions: two of
    // logger 12340612 and one of logger 55.
    void init() {
        m_fx = std::make_unique<AppFixture>();
        QVERIFY(m_fx->Start());
        CStationHistory history(m_fx->Path("data/CorvinaSetup/history"));
        LoggerConfig cfg;
        ResetToDefaults(cfg);
        const HistoryAuthor tess{"Tess Tech", "tess@example.org"};
        const auto record = [&](const QString& sn, const QString& name, int day) {
            cfg.System.Name = name;
            HistoryRecord r{sn,
                            EncodeConfigScript(cfg).bytes,
                            QDateTime(QDate(2024, 5, day), QTime(9, 0)),
                            "Retrieve from COM7",
                            {{"Task", "retrieve"}}};
            QCOMPARE(history.Record(r, tess).status, RecordStatus::Committed);
        };
        record("12340612", "Hut 1", 1);
        // This is set after the first record only, so the two versions of 12340612 differ in Name
        // and MeasInterval, while logger 55's version also carries 60.
        cfg.System.MeasInterval = 60;
        record("12340612", "Hut 2", 2);
        record("55", "Pier", 3);
    }
    void cleanup() { m_fx.reset(); }

    void listsLoggersAndVersions();
    void comparesTwoVersionsAndAVersionWithTheForms();
    void opensAVersionAsAnUnsavedConfiguration();
    void showsTheLoggersClockAndItsDrift();

private:
    // Opens the dialog through the Logger History command and selects the first logger so the
    // versions table has rows; returns null when no dialog was found.
    CHistoryDialog* Open() {
        // A dialog closed before is gone first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_fx->Frame()->CommandAction(ID_LOGGER_HISTORY)->trigger();
        auto* dialog = m_fx->Frame()->findChild<CHistoryDialog*>();
        if (dialog)
            dialog->Loggers()->selectRow(0);
        return dialog;
    }
    // Replaces a table's selection with whole rows, so a test can choose any set of versions,
    // including rows that are not neighbours.
    static void Choose(QTableWidget* t, std::initializer_list<int> rows) {
        t->clearSelection();
        for (int row : rows)
            t->selectionModel()->select(t->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // A cell with no item gives an empty string, so empty cells compare equal to "".
    static QString Cell(QTableWidget* t, int row, int column) {
        return t->item(row, column) ? t->item(row, column)->text() : QString();
    }
    std::unique_ptr<AppFixture> m_fx;
};

void TestHistoryDialog::listsLoggersAndVersions() {
    CHistoryDialog* dialog = Open();
    QVERIFY(dialog);
    QTableWidget* loggers = dialog->Loggers();
    QCOMPARE(loggers->rowCount(), 2);
    QCOMPARE(Cell(loggers, 0, 0), "12340612");
    QCOMPARE(Cell(loggers, 0, 1), "Hut 2");
    QCOMPARE(Cell(loggers, 0, 2), "2024-05-02 09:00");
    QCOMPARE(Cell(loggers, 0, 3), "Tess Tech");
    QCOMPARE(Cell(loggers, 1, 0), "55");
    QTableWidget* versions = dialog->Versions();
    // Row 0 of the versions is the newest, of 2 May; row 1 is the version of 1 May.
    QCOMPARE(versions->rowCount(), 2);
    QCOMPARE(Cell(versions, 0, 1), "2024-05-02 09:00");
    QCOMPARE(Cell(versions, 1, 3), "Retrieve from COM7");
    // Choosing logger 55 replaces the versions with its single one.
    loggers->selectRow(1);
    QCOMPARE(versions->rowCount(), 1);
}

void TestHistoryDialog::comparesTwoVersionsAndAVersionWithTheForms() {
    CHistoryDialog* dialog = Open();
    QVERIFY(dialog);
    // Selecting both versions of 12340612 lists each differing field on its own row, with the
    // older value in column 2 and the newer in column 3, as Hut 1 and Hut 2 show.
    dialog->Versions()->selectAll();
    QTableWidget* diff = dialog->Differences();
    QCOMPARE(diff->rowCount(), 2);
    QCOMPARE(Cell(diff, 0, 1), "Name");
    QCOMPARE(Cell(diff, 0, 2), "Hut 1");
    QCOMPARE(Cell(diff, 0, 3), "Hut 2");
    QCOMPARE(Cell(diff, 1, 1), "MeasInterval");

    // The forms hold a new configuration: its Name is empty.
    dialog->Versions()->selectRow(0);
    QTest::mouseClick(dialog->Button("Compare with the Forms"), Qt::LeftButton);
    // The forms may differ in more fields than Name, so the test only asks that some row shows
    // Name with the version's value Hut 2.
    bool named = false;
    for (int row = 0; row < diff->rowCount(); ++row)
        named |= Cell(diff, row, 1) == "Name" && Cell(diff, row, 2) == "Hut 2";
    QVERIFY(named);
}

void TestHistoryDialog::opensAVersionAsAnUnsavedConfiguration() {
    CHistoryDialog* dialog = Open();
    QVERIFY(dialog);
    // Row 1 is the version of 1 May, named Hut 1.
    dialog->Versions()->selectRow(1);
    QTest::mouseClick(dialog->Button("Open This Version"), Qt::LeftButton);
    QCOMPARE(m_fx->Frame()->Config().System.Name, QStringLiteral("Hut 1"));
    // The opened version counts as unsaved: the frame is modified and its title carries the
    // asterisk.
    QVERIFY(m_fx->Frame()->IsModified());
    QVERIFY(m_fx->Frame()->windowTitle().contains("*"));
    // The status bar names the logger and the date of the version opened; the message is printed
    // when the check fails.
    QVERIFY2(m_fx->Frame()->statusBar()->currentMessage().contains("12340612 of 2024-05-01"),
             qPrintable(m_fx->Frame()->statusBar()->currentMessage()));
    // With nothing chosen, the dialog says what to do and stays.
    dialog = Open();
    QVERIFY(dialog);
    dialog->Versions()->clearSelection();
    QTest::mouseClick(dialog->Button("Open This Version"), Qt::LeftButton);
    // The dialog stays visible and its state line asks for exactly one version.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->State()->text(), "Choose one version of a logger.");
}

// Logger 777: an old read with the clock as read, readings on 4 and 14 May
// of a clock gaining 1.728 s a day, a send on 15 May, a reading on 16 May.
void TestHistoryDialog::showsTheLoggersClockAndItsDrift() {
    {
        // Scoped to this block, so this history object is destroyed before the dialog is opened.
        CStationHistory history(m_fx->Path("data/CorvinaSetup/history"));
        LoggerConfig cfg;
        ResetToDefaults(cfg);
        const auto record = [&](const QString& name, int day, const QString& task,
                                const QString& clock) {
            cfg.System.Name = name;
            const QDateTime when(QDate(2024, 5, day), QTime(9, 0));
            HistoryRecord r{"777",
                            EncodeConfigScript(cfg).bytes,
                            when,
                            task + " from COM7",
                            {{"Task", task.toLower()}}};
            // Only a non-empty clock adds a Logger-Clock trailer; the send passes an empty one and
            // so records no clock.
            if (!clock.isEmpty())
                r.trailers.emplace_back("Logger-Clock", clock);
            QCOMPARE(history.Record(r, {"Tess Tech", "tess@example.org"}).status,
                     RecordStatus::Committed);
        };
        // Builds a Logger-Clock value from an offset in seconds and a reading time at 9:00 of the
        // given day, in milliseconds since the epoch.
        const auto reading = [](double offset, int day) {
            const QDateTime when(QDate(2024, 5, day), QTime(9, 0));
            return ClockOffsetRecord({true, offset, 0.05, when.toMSecsSinceEpoch(), true});
        };
        // The first version holds the clock only as a read time, not a measured offset, so it
        // shows as "read ..." and cannot give a drift.
        record("Mast 1", 3, "Retrieve", "2024-05-03 08:58:31");
        record("Mast 2", 4, "Retrieve", reading(-93.4, 4));
        // 14 May reading: -93.4 + 17.28 = -76.12 s; over the 10 days since 4 May that is 1.728 s
        // per day, which the dialog rounds to 1.73 s/day.
        record("Mast 3", 14, "Retrieve", reading(-93.4 + 17.28, 14));
        record("Mast 4", 15, "Send", {});
        record("Mast 5", 16, "Retrieve", reading(0.3, 16));
    }
    CHistoryDialog* dialog = Open();
    QVERIFY(dialog);
    // Logger 777 is expected on row 2, after the two loggers made in init.
    dialog->Loggers()->selectRow(2);
    QTableWidget* versions = dialog->Versions();
    // Rows run newest first: 0 is 16 May, 1 the send of 15 May, 2 is 14 May, 3 is 4 May and 4 is 3
    // May.
    QCOMPARE(versions->rowCount(), 5);
    QCOMPARE(versions->horizontalHeaderItem(4)->text(), "Logger's clock");
    // A positive offset reads as ahead of this PC; a negative one, such as -93.4 on row 3, reads
    // as behind.
    QCOMPARE(Cell(versions, 0, 4), "0.3 s ahead of this PC, \u00b10.1 s");
    // The send recorded no clock, so its cell is empty.
    QCOMPARE(Cell(versions, 1, 4), "");
    QCOMPARE(Cell(versions, 3, 4), "93.4 s behind this PC, \u00b10.1 s");
    QCOMPARE(Cell(versions, 4, 4), "read 2024-05-03 08:58:31");
    // One reading since the send: no drift yet.
    QVERIFY2(!dialog->State()->text().contains("s/day"), qPrintable(dialog->State()->text()));

    // Each case chooses two version rows and names a phrase the state line must contain.
    const struct {
        std::initializer_list<int> rows;
        const char* says;
    } cases[] = {
        {{2, 3}, "The logger's clock gains 1.73 s/day, \u00b10.01 s/day between these versions."},
        {{0, 3}, "The send of 2024-05-15 09:00 may have set the logger's clock"},
        {{1, 2}, "The drift needs two versions that measured the logger's clock."},
        {{3, 4}, "The drift needs two versions that measured the logger's clock."},
    };
    // Rows 2 and 3 both measured the clock with no send between them; rows 0 and 3 span the send
    // of 15 May; rows 1 and 2 include the send, which measured nothing; rows 3 and 4 include the 3
    // May version, which holds only a read time.
    for (const auto& c : cases) {
        Choose(versions, c.rows);
        QVERIFY2(dialog->State()->text().contains(QString::fromUtf8(c.says)),
                 qPrintable(dialog->State()->text()));
    }
    // A second reading since the send gives the logger's drift as it is now.
    {
        CStationHistory history(m_fx->Path("data/CorvinaSetup/history"));
        LoggerConfig cfg;
        ResetToDefaults(cfg);
        cfg.System.Name = "Mast 6";
        const QDateTime when(QDate(2024, 5, 26), QTime(9, 0));
        // 26 May reading: 0.3 - 4.0 = -3.7 s, ten days after the 0.3 s of 16 May, so the clock
        // lost 4.0 s, which is 0.40 s per day.
        HistoryRecord r{"777",
                        EncodeConfigScript(cfg).bytes,
                        when,
                        "Retrieve from COM7",
                        {{"Task", "retrieve"},
                         {"Logger-Clock", ClockOffsetRecord({true, 0.3 - 4.0, 0.05,
                                                             when.toMSecsSinceEpoch(), true})}}};
        QCOMPARE(history.Record(r, {"Tess Tech", "tess@example.org"}).status,
                 RecordStatus::Committed);
    }
    // The dialog read the history when it opened, so it has to reload before it can see the
    // version just recorded.
    dialog->Reload();
    dialog->Loggers()->selectRow(2);
    // With logger 777 chosen, the state line counts its six versions and gives the drift between
    // the two readings after the last send, 16 to 26 May.
    QCOMPARE(dialog->State()->text(),
             "Logger 777: 6 versions; its clock loses 0.40 s/day, \u00b10.01 s/day (from the "
             "reading of 2024-05-16 09:00 to that of 2024-05-26 09:00)");
    // Setting this variable saves a picture of the dialog to the path it names.
    if (qEnvironmentVariableIsSet("CORVINA_HISTORY_PICTURE"))
        QVERIFY(dialog->grab().save(qEnvironmentVariable("CORVINA_HISTORY_PICTURE")));

    // The older logger's versions measured no offset: not a word of drift.
    dialog->Loggers()->selectRow(0);
    // Both versions of 12340612 carry no Logger-Clock trailer, so only the count of differing
    // fields, Name and MeasInterval, is shown.
    Choose(versions, {0, 1});
    QCOMPARE(dialog->State()->text(), "2 fields differ.");
}

} // namespace corvina

QTEST_MAIN(corvina::TestHistoryDialog)
#include "tst_historydialog.moc"
