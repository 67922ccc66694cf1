// The program's side of secrets and of values that would not read back: the
// compare dialog masks the PIN and passwords until "Show secrets" is ticked;
// a save that would lose a value names it, shows its form and puts the focus
// into its box; File Open never waits on a pipe.
#include "apptestfixture.h"
#include "comparedialog.h"
#include "view.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>

#include <sys/stat.h>

using namespace corvina;

namespace {

// The form number handed to SwitchView to show the form that holds the name box; a refused save
// must name that form as "System form".
constexpr int kSystemForm = 7;
constexpr int IDC_NAME = 1526;

// Four bullet characters that the compare dialog shows in place of each masked value, in both
// value columns.
const QString kDots = QStringLiteral("\u2022\u2022\u2022\u2022");

} // namespace

class TestSecretsAndRoundTrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Keeps the run alive when a window of a test closes, so later tests still get an event loop.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void compareDialogMasksSecretsUntilAsked();
    void saveOfAValueThatWouldNotReadBackShowsItsBox_data();
    void saveOfAValueThatWouldNotReadBackShowsItsBox();
    void fileOpenRefusesAPipeAtOnce();
};

// Only the PIN and password rows are masked, even when both sides are equal ("same"/"same"); the
// ordinary Name row is shown as is. Ticking and unticking the box redraws the rows in place,
// without rebuilding the dialog.
void TestSecretsAndRoundTrip::compareDialogMasksSecretsUntilAsked() {
    ConfigComparison c;
    c.differences = {{"System", "Name", "Hut 5", "Hut 4"},
                     {"Modem", "ModemPIN", "1234", "4711"},
                     {"Modem", "PasswordApn", "same", "same"}};
    CCompareDialog dialog(c);
    // Reads the four cells of row r as shown; every cell is expected to hold an item, since a
    // missing one would be dereferenced.
    const auto row = [&](int r) {
        QStringList cells;
        for (int column = 0; column < 4; ++column)
            cells << dialog.Table()->item(r, column)->text();
        return cells;
    };
    QVERIFY(!dialog.ShowSecretsBox()->isChecked());
    QCOMPARE(dialog.ShowSecretsBox()->text(), QStringLiteral("Show secrets"));
    QCOMPARE(row(0), (QStringList{"System", "Name", "Hut 5", "Hut 4"}));
    QCOMPARE(row(1), (QStringList{"Modem", "ModemPIN", kDots, kDots}));
    QCOMPARE(row(2), (QStringList{"Modem", "PasswordApn", kDots, kDots}));
    dialog.ShowSecretsBox()->setChecked(true);
    QCOMPARE(row(1), (QStringList{"Modem", "ModemPIN", "1234", "4711"}));
    dialog.ShowSecretsBox()->setChecked(false);
    QCOMPARE(row(1), (QStringList{"Modem", "ModemPIN", kDots, kDots}));
}

// Two ways a name fails to read back: "SN " inside a text would be parsed as the serial number,
// and "Zürich" loses its non-ASCII letter and reads as "Zrich".
void TestSecretsAndRoundTrip::saveOfAValueThatWouldNotReadBackShowsItsBox_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("why");
    QTest::addRow("SN in the name")
        << "Weir SN 4"
        << "Name: \"Weir SN 4\" would be read as the serial number: a text may not contain \"SN \"";
    QTest::addRow("umlaut") << QStringLiteral("Z\u00fcrich")
                            << QStringLiteral("Name: \"Z\u00fcrich\" would be read as \"Zrich\"");
}

void TestSecretsAndRoundTrip::saveOfAValueThatWouldNotReadBackShowsItsBox() {
    QFETCH(QString, name);
    QFETCH(QString, why);
    AppFixture fx;
    QVERIFY(fx.Start());
    CMainFrame* f = fx.Frame();
    f->SwitchView(kSystemForm);
    auto* box = f->GetActiveView()->Item<QLineEdit>(IDC_NAME);
    box->setText(name);
    // Leaving the form stores the name into the model, so the save has to bring the System form
    // back on its own before it can focus the box.
    f->SwitchView(1); // the name is stored, another form shows
    const QString path = fx.Path("station.txt");
    // The refused save writes nothing, shows exactly one message naming both the reason and the
    // form, and leaves the name box visible with the keyboard focus.
    QVERIFY(!fx.app->DoSave(path));
    QCOMPARE(fx.messages.size(), size_t(1));
    QVERIFY2(fx.messages[0].text.contains(why), qPrintable(fx.messages[0].text));
    QVERIFY2(fx.messages[0].text.contains("System form"), qPrintable(fx.messages[0].text));
    QVERIFY(!QFile::exists(path));
    QVERIFY(box->isVisible());
    QCOMPARE(f->focusWidget(), box);
}

// The window never waits on a FIFO nobody writes to.
void TestSecretsAndRoundTrip::fileOpenRefusesAPipeAtOnce() {
    AppFixture fx;
    QVERIFY(fx.Start());
    const QString fifo = fx.Path("pipe.txt");
    // 0600 limits the FIFO to the owner; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!fx.app->OpenDocumentFile(fifo));
    // Opening a FIFO with no writer would block; a refusal within 1000 ms shows the type is
    // checked before the file is read.
    QVERIFY(timer.elapsed() < 1000);
    QCOMPARE(fx.messages.size(), size_t(1));
    QVERIFY2(fx.messages[0].text.contains("not a regular file"), qPrintable(fx.messages[0].text));
}

QTEST_MAIN(TestSecretsAndRoundTrip)
#include "tst_secretsandroundtrip.moc"
