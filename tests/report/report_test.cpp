/*
 * Tests the configuration report: BuildConfigReport turns a LoggerConfig plus its file name and
 * print time into sections of tables, which ReportToMarkdown, ReportToHtml and the PDF writer
 * render. A rich station fills every section and plants texts in unused rows and in secret fields,
 * none of which may reach the output. Further tests check that each settings row reads its own
 * field, that names cannot break either markup, that numbers ignore a decimal-comma locale, that
 * the format follows the file extension, that PDF pages read back with their numbers, and that an
 * unwritable path fails with a message.
 */
#include "configreport.h"
#include "reportrender.h"
#include "scopednumericlocale.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvina {
namespace {

// A station with something in every section, and with texts in rows that are
// not in use, which must not reach the report.
LoggerConfig RichConfig() {
    // Starting from defaults leaves every unlisted row unused, so each row the expectations name
    // is in the report only because it is set here.
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    SystemSettings& s = cfg.System;
    s.Name = QStringLiteral("Hut 4 Ridge");
    s.SN = QStringLiteral("12340589");
    s.Version = QStringLiteral("Version 2.31");
    s.DateDay = QStringLiteral("03");
    s.DateMonth = QStringLiteral("05");
    s.DateYear = QStringLiteral("2024");
    s.TimeHour = QStringLiteral("14");
    s.TimeMinute = QStringLiteral("22");
    s.TimeSecond = QStringLiteral("05");
    // The report reads this as "2.4 s behind this PC, ±0.2 s", so a negative offset means the
    // logger is behind.
    s.LoggerClock = {true, -2.4, 0.2, 0, false};
    s.MeasInterval = 60;
    s.LogInterval = 600;
    // 1234.5 also sits in P3's A1, so the same fraction must show with a point both as a system
    // setting and as a coefficient.
    s.Vref = 1234.5f;
    s.Serial1 = QStringLiteral("9600");
    s.DataFormat = QStringLiteral("CSV");
    s.EWS = 1;

    cfg.Analog[2] = {1, 0, 1, "2500", "BIP", "PT100-A", "P2", "O1"};
    cfg.Analog[8] = {1, 1, 0, "625", "UNIP", "Pyrano", "P3", "O2"};
    // AIN10, DIN5 and SIN4 get texts but are not measured, so their names and texts must be
    // missing from the report.
    cfg.Analog[9].Sensor = QStringLiteral("Unused-Sensor"); // AIN10 not measured
    cfg.Digital[1] = {1, "COUNT", "RainGauge", "P4", "O3"};
    cfg.Digital[4].Sensor = QStringLiteral("Ghost-Digital"); // DIN5 not measured
    cfg.Serial[0] = {1, "COM2", "9600", "8", "None", "1", "SDI-WIND", "7"};
    cfg.Serial[3].Driver = QStringLiteral("Ghost-Driver"); // SIN4 not measured
    // IIN3 counts as in use through its output, IIN12 through its two inputs; IIN4 has neither and
    // must be absent.
    cfg.Internal[2].Output = QStringLiteral("O5");         // IIN3 VPOWER
    cfg.Internal[11].Input1 = QStringLiteral("O1");        // IIN12 A-B
    cfg.Internal[11].Input2 = QStringLiteral("O2");

    // OUT1, OUT2, OUT3 and OUT5 have inputs; OUT7 gets only an alias and stays out.
    cfg.Outputs[0] = {"A3_PT100-A", 1, 1, 0, 0, "P2", "AirTemp"};
    cfg.Outputs[1] = {"A9_Pyrano", 0, 0, 1, 0, "P3", "Radiation"};
    cfg.Outputs[2] = {"D2_RainGauge", 0, 0, 0, 0, "P4", "Rain"};
    cfg.Outputs[4] = {"I3_VPOWER", 0, 0, 0, 0, "P1", "Battery"};
    cfg.Outputs[6].Alias = QStringLiteral("Ghost-Output"); // OUT7 has no input
    cfg.Polys[1] = {-50.0f, 0.1f, 0.0f, 0.0f};
    cfg.Polys[2] = {0.0f, 1234.5f, 0.0f, 0.0f};
    cfg.Polys[3] = {0.0f, 0.2f, 0.0f, 0.0f};

    // EWS1 is in use through its type; its T flags at indices 0 and 2 print one-based as "1, 3".
    // EWS2 keeps type NONE, so its alarm text must not show.
    cfg.Ews[0].Input = QStringLiteral("O1");
    cfg.Ews[0].Type = QStringLiteral("MORE10M");
    cfg.Ews[0].Alarm = QStringLiteral("35");
    cfg.Ews[0].Units = QStringLiteral("degC");
    cfg.Ews[0].T[0] = 1;
    cfg.Ews[0].T[2] = 1;
    cfg.Ews[1].Input = QStringLiteral("O2"); // type NONE: not in use
    cfg.Ews[1].Alarm = QStringLiteral("Ghost-Alarm");
    // T1 and T3 are set and T2 is empty, so no T2 row is printed.
    cfg.SmsNumber[0] = QStringLiteral("+4915112345678");
    cfg.SmsNumber[2] = QStringLiteral("+4917099999999");

    ModemSettings& m = cfg.Modem;
    m.ModemInterval = 0.5f;
    m.ModemOnTimeHour = 7;
    m.ModemOnTimeMinute = 5;
    // PIN, Password and PasswordConfig must print as four bullets; PasswordApn is left unset and
    // prints empty.
    m.ModemPIN = QStringLiteral("4711");
    m.Password = QStringLiteral("s3cret-mail");
    m.PasswordConfig = QStringLiteral("cfgPass!");
    m.APN = QStringLiteral("internet.example");
    m.UserName = QStringLiteral("station4");
    return cfg;
}

// The file name and print time fill the title block; the time prints to the minute.
ReportSource Source() {
    return {QStringLiteral("hut4.txt"), QDateTime(QDate(2024, 6, 1), QTime(9, 30))};
}

QString RichMarkdown() {
    return ReportToMarkdown(BuildConfigReport(RichConfig(), Source()));
}

struct ContentCase {
    const char* name;
    const char* text;
    bool present;
};

// Gives each parameterised case its own name, so a failure names the row that went wrong.
std::string CaseName(const testing::TestParamInfo<ContentCase>& info) {
    return info.param.name;
}

class ReportContent : public testing::TestWithParam<ContentCase> {};

TEST_P(ReportContent, MarkdownRow) {
    const ContentCase& c = GetParam();
    // The report is built afresh for each case, and the whole Markdown is printed on failure.
    const QString md = RichMarkdown();
    EXPECT_EQ(md.contains(QString::fromUtf8(c.text)), c.present) << md.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rich, ReportContent,
    testing::Values(
        // Title block, with what a retrieve brought.
        ContentCase{"File", "- **File:** hut4.txt", true},
        ContentCase{"Serial", "- **Serial number:** 12340589", true},
        ContentCase{"Firmware", "- **Firmware:** 2.31", true},
        ContentCase{"Clock", "- **Logger clock:** 03.05.2024 14:22:05", true},
        ContentCase{"ClockOffset", "- **Clock offset:** 2.4 s behind this PC, ±0.2 s", true},
        ContentCase{"Printed", "- **Printed:** 2024-06-01 09:30", true},
        // System, numbers in the C library's form.
        ContentCase{"Vref", "| Reference voltage | 1234.5 mV |", true},
        ContentCase{"MeasInterval", "| Measuring interval | 60 s |", true},
        ContentCase{"EwsOn", "| Early-warning system | yes |", true},
        // Measured inputs, one row each with every column in place.
        ContentCase{"AinShort", "| AIN3 | PT100-A |  | 2500 |  | OUT1 | P2 |", true},
        ContentCase{"AinLong", "| AIN9 | Pyrano | UNIP | 625 | yes | OUT2 | P3 |", true},
        ContentCase{"Din", "| DIN2 | RainGauge | COUNT | OUT3 | P4 |", true},
        ContentCase{"Sin", "| SIN1 | SDI-WIND | 7 | COM2 | 9600 | 8 | None | 1 |", true},
        ContentCase{"IinOutput", "| IIN3 | VPOWER |  |  | OUT5 | P1 |", true},
        ContentCase{"IinInputs", "| IIN12 | A-B | OUT1 | OUT2 |  | P1 |", true},
        // Outputs with their flags and coefficients.
        ContentCase{"Out1",
                    "| OUT1 | AirTemp | A3_PT100-A | yes | yes | no | P2 | -50 | 0.1 | 0 | 0 |",
                    true},
        ContentCase{"Out2", "| OUT2 | Radiation | A9_Pyrano | no | no | yes | P3 | 0 | 1234.5 |",
                    true},
        ContentCase{"Out5", "| OUT5 | Battery | I3_VPOWER |", true},
        // Early warning and SMS.
        ContentCase{"Rule", "| EWS1 | OUT1 | MORE10M | 35 | degC |  |  | 1, 3 |", true},
        ContentCase{"Sms1", "| T1 | +4915112345678 |", true},
        ContentCase{"Sms3", "| T3 | +4917099999999 |", true},
        // Modem: secrets masked, an unset one empty.
        ContentCase{"Pin", "| SIM PIN | •••• |", true},
        ContentCase{"Password", "| Password | •••• |", true},
        ContentCase{"PasswordConfig", "| Configuration password | •••• |", true},
        ContentCase{"PasswordApnUnset", "| APN password |  |", true},
        ContentCase{"OnTime", "| Switched on at | 07:05 |", true},
        ContentCase{"ModemInterval", "| Modem interval | 0.5 h |", true},
        // Rows not in use, and secrets, are absent.
        ContentCase{"NoAin10", "AIN10", false},
        ContentCase{"NoUnusedSensor", "Unused-Sensor", false}, ContentCase{"NoDin5", "DIN5", false},
        ContentCase{"NoGhostDigital", "Ghost-Digital", false}, ContentCase{"NoSin4", "SIN4", false},
        ContentCase{"NoGhostDriver", "Ghost-Driver", false}, ContentCase{"NoIin4", "IIN4", false},
        ContentCase{"NoOut7", "OUT7", false}, ContentCase{"NoGhostOutput", "Ghost-Output", false},
        ContentCase{"NoEws2", "EWS2", false}, ContentCase{"NoGhostAlarm", "Ghost-Alarm", false},
        ContentCase{"NoSms2", "| T2 |", false}, ContentCase{"NoPin", "4711", false},
        ContentCase{"NoPassword", "s3cret-mail", false},
        ContentCase{"NoConfigPassword", "cfgPass!", false}),
    CaseName);

// Each setting row reads its own field: every field holds a value no other
// holds, and each label must show exactly that one.
TEST(ReportSettings, EachRowShowsItsOwnField) {
    // Each field gets a value held by no other field, so a row reading the wrong field shows the
    // wrong number or text.
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    SystemSettings& s = cfg.System;
    s.Name = "n-1";
    s.MeasInterval = 11;
    s.MeasDelay = 12;
    s.LogInterval = 13;
    s.RepInterval = 14;
    s.Vref = 15.5f;
    s.Serial1 = "16";
    s.Serial2 = "17";
    // The data format prints exactly as stored, here "3".
    s.DataFormat = "3";
    s.RS485 = 1;
    s.RS485Address = "a-19";
    ModemSettings& m = cfg.Modem;
    m.ModemInterval = 2.25f;
    m.ModemOnTimeHour = 21;
    m.ModemOnTimeMinute = 2;
    m.ModemOnDuration = 23;
    m.ModemMode = "FTP";
    m.APN = "apn-24";
    m.UserNameApn = "u-25";
    m.IP = "ip-26";
    m.UserName = "u-27";
    m.EmailFrom = "f-28";
    m.EmailTo = "t-29";
    m.TimeServer = "ts-30";
    m.TimeZone = -3;
    m.SmsCenter = "c-32";
    m.IPConnect = "ic-33";
    m.IPConfig = "ig-34";
    m.UserNameConfig = "u-35";
    // Only the APN password is set: it prints masked, while the unset PIN, Password and
    // configuration password print empty.
    m.PasswordApn = "secret";
    // A default QDateTime is passed as the print time.
    const QString md = ReportToMarkdown(BuildConfigReport(cfg, {"f.txt", {}}));
    const char* const kRows[] = {
        "| Name | n-1 |",
        "| Measuring interval | 11 s |",
        "| Measuring delay | 12 s |",
        "| Logging interval | 13 s |",
        "| Report interval | 14 s |",
        "| Reference voltage | 15.5 mV |",
        "| Serial port 1 | 16 bps |",
        "| Serial port 2 | 17 bps |",
        "| Data format | 3 |",
        "| RS485 | yes |",
        "| RS485 address | a-19 |",
        "| Early-warning system | no |",
        "| Modem interval | 2.25 h |",
        "| Switched on at | 21:02 |",
        "| On for | 23 min |",
        "| SIM PIN |  |",
        "| Transfer | FTP |",
        "| APN | apn-24 |",
        "| APN user | u-25 |",
        "| APN password | \u2022\u2022\u2022\u2022 |",
        "| Server (IP) | ip-26 |",
        "| User name | u-27 |",
        "| Password |  |",
        "| E-mail from | f-28 |",
        "| E-mail to | t-29 |",
        "| Time server | ts-30 |",
        "| Time zone | -3 h |",
        "| SMS centre | c-32 |",
        "| Connect address | ic-33 |",
        "| Configuration address | ig-34 |",
        "| Configuration user | u-35 |",
        "| Configuration password |  |",
    };
    for (const char* row : kRows)
        EXPECT_TRUE(md.contains(QString::fromUtf8(row))) << row;
    // The masked password's own text must appear nowhere in the report.
    EXPECT_FALSE(md.contains("secret"));
}

// HTML and Markdown come from the same rows: every cell of one is in the other.
TEST(ReportRender, HtmlHoldsTheSameCellsAsMarkdown) {
    // Every cell of every table must appear HTML-escaped as the whole content of a cell, so the
    // two renderings cannot drift apart.
    const ConfigReport r = BuildConfigReport(RichConfig(), Source());
    const QString html = ReportToHtml(r);
    for (const ReportSection& s : r.sections)
        for (const ReportTable& t : s.tables)
            for (const QStringList& row : t.rows)
                for (const QString& cell : row)
                    EXPECT_TRUE(html.contains(QStringLiteral(">%1</td>").arg(cell.toHtmlEscaped())))
                        << cell.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("s3cret-mail")));
    // Numeric cells carry the "num" class and right alignment.
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"num\" align=\"right\">1234.5</td>")));
}

// HTML escapes the angle brackets and the ampersand; Markdown leaves the tags as written and
// escapes only the bar, which would otherwise split the cell.
TEST(ReportRender, TextsCannotBreakTheMarkup) {
    LoggerConfig cfg = RichConfig();
    cfg.System.Name = QStringLiteral("<b>A|B</b> & C");
    const ConfigReport r = BuildConfigReport(cfg, Source());
    const QString html = ReportToHtml(r);
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;A|B&lt;/b&gt; &amp; C")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>A|B</b>")));
    EXPECT_TRUE(ReportToMarkdown(r).contains(QStringLiteral("| Name | <b>A\\|B</b> & C |")));
}

// Every empty section says in italics that nothing is in use, in place of an empty table.
TEST(ReportRender, NewConfigurationSaysWhatIsNotInUse) {
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    const QString md = ReportToMarkdown(BuildConfigReport(cfg, Source()));
    for (const char* text : {"_No analog input is measured._", "_No digital input is measured._",
                             "_No serial input is measured._", "_No internal channel is in use._",
                             "_No output channel has an input._",
                             "_No early-warning rule is in use._", "_No SMS number is set._"})
        EXPECT_TRUE(md.contains(QString::fromUtf8(text))) << text;
    // Nothing was retrieved: no serial number, firmware or clock lines.
    EXPECT_FALSE(md.contains(QStringLiteral("Serial number")));
    EXPECT_FALSE(md.contains(QStringLiteral("Logger clock")));
    EXPECT_FALSE(md.contains(QStringLiteral("Clock offset")));
    // The SIM PIN row stays even when empty, unlike the retrieved lines above.
    EXPECT_TRUE(md.contains(QStringLiteral("| SIM PIN |  |")));
}

// A file may name a polynomial the logger does not have; its row stays,
// without coefficients, rather than reading past the table.
TEST(ReportRender, OutputWithAnUnknownPolynomialHasNoCoefficients) {
    // P17 lies past the polynomial table and "X" names none; both rows keep their polynomial name
    // and leave the four coefficient cells empty.
    LoggerConfig cfg = RichConfig();
    cfg.Outputs[0].Poly = QStringLiteral("P17");
    cfg.Outputs[1].Poly = QStringLiteral("X");
    const QString md = ReportToMarkdown(BuildConfigReport(cfg, Source()));
    EXPECT_TRUE(md.contains(QStringLiteral("| OUT1 | AirTemp | A3_PT100-A | yes | yes | no | P17 "
                                           "|  |  |  |  |")))
        << md.toStdString();
    EXPECT_TRUE(md.contains(QStringLiteral("| X |  |  |  |  |")));
}

// The guard switches the process's numeric locale to one with a decimal comma and restores it
// afterwards; the test is skipped where no such locale is installed.
TEST(ReportRender, NumbersIgnoreADecimalCommaLocale) {
    test::ScopedNumericLocale locale;
    if (!locale.ok())
        GTEST_SKIP() << test::kCommaLocaleMissing;
    const ConfigReport r = BuildConfigReport(RichConfig(), Source());
    for (const QString& text : {ReportToMarkdown(r), ReportToHtml(r)}) {
        EXPECT_TRUE(text.contains(QStringLiteral("1234.5 mV")));
        EXPECT_TRUE(text.contains(QStringLiteral("| 0.1 |")) ||
                    text.contains(QStringLiteral(">0.1</td>")));
        EXPECT_FALSE(text.contains(QStringLiteral("1234,5")));
        EXPECT_FALSE(text.contains(QStringLiteral("0,1")));
    }
}

// The extension is matched without regard to case; a bare "pdf" with no dot picks no format.
TEST(ReportFormat, ChosenByExtension) {
    EXPECT_EQ(ReportFormatForPath(QStringLiteral("a/b.pdf")), ReportFormat::Pdf);
    EXPECT_EQ(ReportFormatForPath(QStringLiteral("b.PDF")), ReportFormat::Pdf);
    EXPECT_EQ(ReportFormatForPath(QStringLiteral("b.html")), ReportFormat::Html);
    EXPECT_EQ(ReportFormatForPath(QStringLiteral("b.md")), ReportFormat::Markdown);
    EXPECT_EQ(ReportFormatForPath(QStringLiteral("b.txt")), std::nullopt);
    EXPECT_EQ(ReportFormatForPath(QStringLiteral("pdf")), std::nullopt);
}

// The pages need Qt's text layout, which needs a GUI application.
void EnsureGuiApp() {
    // The values are static because a QGuiApplication needs argc and argv to outlive it; the
    // static app is built once and shared by every test that calls this.
    static int argc = 1;
    static char name[] = "report_tests";
    static char* argv[] = {name, nullptr};
    // An offscreen platform is chosen only when none is set, so the tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

// pdftotext keeps the page layout and writes the text to standard output ("-"), waiting up to 30
// seconds.
QString PdfText(const QString& pdfPath) {
    QProcess p;
    p.start(QStringLiteral(PDFTOTEXT), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Without the PDFTOTEXT macro this test is skipped at compile time, since the pages cannot be read
// back.
TEST(ReportPdf, TextOfThePagesReadsBack) {
#ifndef PDFTOTEXT
    GTEST_SKIP() << "pdftotext is missing: scripts/install-deps installs poppler-utils";
#else
    EnsureGuiApp();
    test::ScopedNumericLocale locale; // the pages too write "1234.5", not "1234,5"
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hut4.pdf"));
    QString error;
    ASSERT_TRUE(
        SaveReport(BuildConfigReport(RichConfig(), Source()), path, ReportFormat::Pdf, &error))
        << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Every PDF file begins with the "%PDF-" header.
    EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
    const QString text = PdfText(path);
    // "fi" in "Configuration" and "Firmware" reads back as two letters.
    for (const char* word :
         {"Configuration report", "Firmware", "Hut 4 Ridge", "AirTemp", "A3_PT100-A", "1234.5 mV",
          "SDI-WIND", "MORE10M", "+4915112345678", "Page 1 of", "••••", "internet.example"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n" << text.toStdString();
    // Secrets, ghost texts, an unmeasured input and a comma-decimal number must be absent from the
    // pages too.
    for (const char* word : {"s3cret-mail", "cfgPass!", "4711", "Ghost", "1234,5", "AIN10"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(word))) << word;
#endif
}

TEST(ReportPdf, EveryPageHasItsNumber) {
    EnsureGuiApp();
    LoggerConfig cfg = RichConfig();
    // Every output in use makes the report longer than one page.
    for (int i = 0; i < kOutputChannelsUsed; ++i)
        if (cfg.Outputs[i].Input == u"0")
            cfg.Outputs[i] = {QStringLiteral("A%1_X").arg(i % 20 + 1), 0, 0, 0, 0, "P1",
                              QStringLiteral("Value%1").arg(i + 1)};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const ConfigReport r = BuildConfigReport(cfg, Source());
    // WriteReportPdf writes to any device, here a memory buffer; without pdftotext only the
    // write's success is checked.
    ASSERT_TRUE(WriteReportPdf(r, buffer));
#ifdef PDFTOTEXT
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("long.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const QString text = PdfText(f.fileName());
    // pdftotext ends every page with a form feed.
    const int pages = int(text.count(QChar(u'\f')));
    ASSERT_GE(pages, 2) << text.toStdString();
    for (int n = 1; n <= pages; ++n)
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(n).arg(pages))) << n;
    // OUT32 is filled by the loop, so finding its alias shows that rows beyond the first page were
    // written.
    EXPECT_TRUE(text.contains(QStringLiteral("Value32")));
#endif
}

// The folders under the temporary directory do not exist and are not created, so the save fails
// and the error must name the target path.
TEST(ReportSave, UnwritableTargetKeepsNothingAndSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/folder/r.md"));
    QString error;
    EXPECT_FALSE(SaveReport(BuildConfigReport(RichConfig(), Source()), path, ReportFormat::Markdown,
                            &error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
}

} // namespace
} // namespace corvina
