// File > Print, Print Preview and Export as PDF in the program.
#include "apptestfixture.h"
#include "reportcommands.h"
#include "shellresources.h"
#include "view.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

using namespace corvina;

class TestReportCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test gets a fresh fixture, and the path dialog is replaced by a stub that records each
    // suggested path and returns the next queued answer, or an empty string when none is left,
    // which the commands treat as a cancel.
    void init() {
        m_fx = std::make_unique<AppFixture>();
        QVERIFY(m_fx->Start());
        m_report = m_fx->Frame()->findChild<CReportCommands*>();
        QVERIFY(m_report);
        m_report->SetPathAsker([this](QWidget*, const QString& suggested) {
            m_suggested << suggested;
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
    }
    // The fixture goes first, then the recorded suggestions and unused answers, so no answer
    // carries over into the next test.
    void cleanup() {
        m_fx.reset();
        m_suggested.clear();
        m_answers.clear();
    }

    void menuItemsAreEnabled();
    void exportWritesThePdfOfWhatTheFormShows();
    void exportRemembersTheFolder();
    void cancelledExportWritesNothing();
    void failedExportSaysSoAndRemembersNothing();
    void previewOpensAndCloses();

private:
    std::unique_ptr<AppFixture> m_fx;
    CReportCommands* m_report = nullptr;
    QStringList m_suggested;
    QStringList m_answers;
};

void TestReportCommands::menuItemsAreEnabled() {
    CMainFrame* f = m_fx->Frame();
    for (int id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_EXPORT_PDF})
        QVERIFY2(f->CommandAction(id)->isEnabled(), qPrintable(QString::number(id)));
    QCOMPARE(f->CommandAction(ID_FILE_PRINT)->shortcut(), QKeySequence("Ctrl+P"));
    QCOMPARE(f->CommandAction(ID_FILE_EXPORT_PDF)->text(), QStringLiteral("Export as P&DF..."));
}

void TestReportCommands::exportWritesThePdfOfWhatTheFormShows() {
    CMainFrame* f = m_fx->Frame();
    f->SwitchView(7);
    // Typed into the system form, not yet stored: the export stores it first.
    f->GetActiveView()->Item<QLineEdit>(1526)->setText(QStringLiteral("Hut 9"));
    // The path is given without an extension; the export appends .pdf, so the file written is
    // hut9.pdf.
    const QString path = m_fx->Path(QStringLiteral("hut9")); // the extension is added
    m_answers << path;
    f->CommandAction(ID_FILE_EXPORT_PDF)->trigger();
    QCOMPARE(theConfig.System.Name, QStringLiteral("Hut 9"));
    QFile pdf(path + QStringLiteral(".pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The file starts with the PDF header and is larger than 1000 bytes, and no message was shown.
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY(pdf.size() > 1000);
    QVERIFY(m_fx->messages.empty());
    // A new document is "Untitled": the suggestion and the title block say so.
    QVERIFY(m_suggested.value(0).endsWith(QStringLiteral("/Untitled.pdf")));
    QCOMPARE(m_report->CurrentReport()->facts.front().second, QStringLiteral("Untitled"));
}

void TestReportCommands::exportRemembersTheFolder() {
    QVERIFY(QDir(m_fx->dir.path()).mkpath(QStringLiteral("reports")));
    m_answers << m_fx->Path(QStringLiteral("reports/a.pdf"));
    // The first export writes reports/a.pdf and returns true; the second finds no queued answer,
    // which cancels it.
    QVERIFY(m_report->OnFileExportPdf());
    QVERIFY(m_report->OnFileExportPdf() == false); // the dialog is cancelled
    QCOMPARE(m_suggested.size(), 2);
    // The second suggestion lies in the folder of the first export and carries the new document's
    // name.
    QCOMPARE(m_suggested[1], m_fx->Path(QStringLiteral("reports/Untitled.pdf")));
    // The folder outlives the program, in the settings of the recent-file list.
    m_fx->app.reset();
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                       QStringLiteral("Local AppWizard-Generated Applications"),
                       QStringLiteral("CorvellaSetup"));
    QCOMPARE(settings.value(QStringLiteral("Report/PdfFolder")).toString(),
             m_fx->Path(QStringLiteral("reports")));
}

void TestReportCommands::cancelledExportWritesNothing() {
    // With no answer queued, the export is cancelled: it asks once, writes no PDF and shows no
    // message.
    QVERIFY(!m_report->OnFileExportPdf());
    QCOMPARE(m_suggested.size(), 1);
    QCOMPARE(QDir(m_fx->dir.path()).entryList({QStringLiteral("*.pdf")}), QStringList());
    QVERIFY(m_fx->messages.empty());
}

void TestReportCommands::failedExportSaysSoAndRemembersNothing() {
    // The folder does not exist, so writing fails: one message names the path, and the remembered
    // folder is not set to it.
    m_answers << m_fx->Path(QStringLiteral("missing/folder/a.pdf"));
    QVERIFY(!m_report->OnFileExportPdf());
    QCOMPARE(m_fx->messages.size(), size_t(1));
    QVERIFY(m_fx->messages[0].text.contains(QStringLiteral("missing/folder/a.pdf")));
    QVERIFY(!m_report->PdfFolder().contains(QStringLiteral("missing")));
}

void TestReportCommands::previewOpensAndCloses() {
    bool shown = false;
    // The zero timer fires inside the preview's modal loop; it rejects the dialog it finds there,
    // so the call returns, and records that a dialog was shown.
    QTimer::singleShot(0, this, [&shown] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            dialog->reject();
        }
    });
    m_report->OnFilePrintPreview();
    QVERIFY(shown);
}

QTEST_MAIN(TestReportCommands)
#include "tst_reportcommands.moc"
