// Logger > History... over a history made in the fixture's data folder: the
// lists, the differences between two versions and with the forms, and
// Open This Version as an unsaved configuration.
#include "apptestfixture.h"
#include "configscript.h"
#include "historycommands.h"
#include "historydialog.h"
#include "mainfrm.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

namespace corvina {

class TestHistoryDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        cfg.System.MeasInterval = 60;
        record("12340612", "Hut 2", 2);
        record("55", "Pier", 3);
    }
    void cleanup() { m_fx.reset(); }

    void listsLoggersAndVersions();
    void comparesTwoVersionsAndAVersionWithTheForms();
    void opensAVersionAsAnUnsavedConfiguration();

private:
    CHistoryDialog* Open() {
        // A dialog closed before is gone first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_fx->Frame()->CommandAction(ID_LOGGER_HISTORY)->trigger();
        auto* dialog = m_fx->Frame()->findChild<CHistoryDialog*>();
        if (dialog)
            dialog->Loggers()->selectRow(0);
        return dialog;
    }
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
    QCOMPARE(versions->rowCount(), 2);
    QCOMPARE(Cell(versions, 0, 1), "2024-05-02 09:00");
    QCOMPARE(Cell(versions, 1, 3), "Retrieve from COM7");
    loggers->selectRow(1);
    QCOMPARE(versions->rowCount(), 1);
}

void TestHistoryDialog::comparesTwoVersionsAndAVersionWithTheForms() {
    CHistoryDialog* dialog = Open();
    QVERIFY(dialog);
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
    bool named = false;
    for (int row = 0; row < diff->rowCount(); ++row)
        named |= Cell(diff, row, 1) == "Name" && Cell(diff, row, 2) == "Hut 2";
    QVERIFY(named);
}

void TestHistoryDialog::opensAVersionAsAnUnsavedConfiguration() {
    CHistoryDialog* dialog = Open();
    QVERIFY(dialog);
    dialog->Versions()->selectRow(1);
    QTest::mouseClick(dialog->Button("Open This Version"), Qt::LeftButton);
    QCOMPARE(m_fx->Frame()->Config().System.Name, QStringLiteral("Hut 1"));
    QVERIFY(m_fx->Frame()->IsModified());
    QVERIFY(m_fx->Frame()->windowTitle().contains("*"));
    QVERIFY2(m_fx->Frame()->statusBar()->currentMessage().contains("12340612 of 2024-05-01"),
             qPrintable(m_fx->Frame()->statusBar()->currentMessage()));
    // With nothing chosen, the dialog says what to do and stays.
    dialog = Open();
    QVERIFY(dialog);
    dialog->Versions()->clearSelection();
    QTest::mouseClick(dialog->Button("Open This Version"), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->State()->text(), "Choose one version of a logger.");
}

} // namespace corvina

QTEST_MAIN(corvina::TestHistoryDialog)
#include "tst_historydialog.moc"
