/*
 * Runs the built command-line tool as a child process and checks its exit status, standard output,
 * standard error and the files it leaves behind. Cli starts the binary at the path given by
 * CORVINASETUP_CLI and collects the results into a CliRun. The CliTest fixture gives each test a
 * fresh temporary folder, which serves as the working directory and holds the test's inputs and
 * outputs. Parameterized suites read rows from constant tables, where an argument starting with
 * '@' becomes a path inside that folder. The tests cover converting, reporting, diffing, odd files
 * such as FIFOs and device nodes, and a locale that uses a decimal comma.
 */
#include "scopednumericlocale.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The exit status and both output streams of one run, read after the process has finished.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the tool with args, waits up to 30 seconds and returns its status and output. An empty
// workDir keeps the test's own working directory, and env defaults to the current environment, so
// only the locale test passes another. A timeout counts as a failed expectation, but the run still
// returns whatever was read.
CliRun Cli(const QStringList& args, const QString& workDir = {},
           const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(QStringLiteral(CORVINASETUP_CLI), args);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing output compares
// like an empty one.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CliTest : public testing::Test {
protected:
    // Every test writes into dir_, so if the temporary folder could not be made the test stops at
    // once.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // Path("out.txt") names out.txt inside the test's own folder, which QTemporaryDir removes
    // afterwards.
    QString Path(const char* name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(CliTest, ConvertOfNothingWritesTheDefaultFile) {
    const CliRun run = Cli({"convert", "/dev/null", Path("out.txt")}, dir_.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty());
    const QList<QByteArray> lines = Read(Path("out.txt")).split('\n');
    // The file has 172 CRLF-terminated lines. Splitting on LF gives 172 pieces ending in CR, plus
    // one empty piece after the final LF, hence 173.
    ASSERT_EQ(lines.size(), 173); // the last element follows the final LF
    // The default file opens and closes with EWS 0 followed by SaveConfig, and a further
    // SaveConfig stands just before the closing pair.
    EXPECT_EQ(lines[0], "EWS 0\r");
    EXPECT_EQ(lines[1], "SaveConfig\r");
    EXPECT_EQ(lines[169], "SaveConfig\r");
    EXPECT_EQ(lines[170], "EWS 0\r");
    EXPECT_EQ(lines[171], "SaveConfig\r");
    EXPECT_EQ(lines[172], "");
}

TEST_F(CliTest, ConvertKeepsWhatTheInputSaysAndReportsSkippedLines) {
    QFile in(Path("in.txt"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // The EmailTo line is 8 characters plus 200, well over the 128-character limit, so only that
    // line is dropped and the lines around it are kept.
    in.write("Name Hut 4\r\nEmailTo " + QByteArray(200, 'x') + "\r\nMeasInterval 30\r\n");
    in.close();
    const CliRun run = Cli({"convert", Path("in.txt"), Path("out.txt")}, dir_.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.contains("1 line of 128 characters or more was skipped"))
        << run.err.constData();
    const QByteArray out = Read(Path("out.txt"));
    EXPECT_TRUE(out.contains("\r\nName Hut 4\r\n"));
    EXPECT_TRUE(out.contains("\r\nMeasInterval 30\r\n"));
    // The dropped line's key is still written, but with an empty value instead of the 200
    // characters.
    EXPECT_TRUE(out.contains("\r\nEmailTo \r\n"));
}

TEST_F(CliTest, ConvertReadsLfLineEndsAndSaysSo) {
    QFile in(Path("unix.txt"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // Bare LF line ends are accepted, noted on stderr and turned into CRLF in the output.
    in.write("Name Hut 5\nMeasInterval 30\n");
    in.close();
    const CliRun run = Cli({"convert", Path("unix.txt"), Path("out.txt")}, dir_.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.contains("LF only")) << run.err.constData();
    const QByteArray out = Read(Path("out.txt"));
    EXPECT_TRUE(out.contains("\r\nName Hut 5\r\n"));
    EXPECT_TRUE(out.contains("\r\nMeasInterval 30\r\n"));
}

TEST_F(CliTest, ConvertRefusesAFileWithNoConfigurationLine) {
    QFile in(Path("picture.png"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // Binary bytes, given with an explicit length of 17 because they contain NUL, from which no
    // configuration line can be read.
    in.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 17));
    in.close();
    const CliRun run = Cli({"convert", Path("picture.png"), Path("out.txt")}, dir_.path());
    // Input that holds no configuration line is a failed read with status 66, and no output file
    // is created at all.
    EXPECT_EQ(run.exitCode, 66);
    EXPECT_TRUE(run.err.contains("no configuration line")) << run.err.constData();
    EXPECT_FALSE(QFile::exists(Path("out.txt")));
}

// One row of the failure table: the test name, the arguments (with '@' marking paths in the
// temporary folder) and the expected exit status.
struct FailureCase {
    const char* name;
    QStringList args;
    int exitCode;
};

class CliFailureTest : public CliTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailureTest, ExitsWithItsCodeAndOneLine) {
    QStringList args;
    // '@out.txt' becomes out.txt inside the test folder, and '@missing/dir/out.txt' becomes a path
    // whose folders do not exist; other words pass unchanged.
    for (const QString& a : GetParam().args)
        args << (a.startsWith('@') ? Path(qPrintable(a.mid(1))) : a);
    const CliRun run = Cli(args, dir_.path());
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    // Whatever the failure, stderr starts with the tool's name and a colon.
    EXPECT_TRUE(run.err.startsWith("corvinasetup-cli: ")) << run.err.constData();
}

// Usage errors exit 64, unreadable input 66 and unwritable output 73, while diff exits 2 for every
// kind. 31622401 is one second more than 366 days of 86400 seconds (31622400), and 99999999999 is
// larger than any 32-bit integer.
const FailureCase kFailures[] = {
    {"NoCommand", {}, 64},
    {"UnknownCommand", {"frobnicate"}, 64},
    {"ConvertWithoutOutput", {"convert", "/dev/null"}, 64},
    {"UnreadableInput", {"convert", "@absent.txt", "@out.txt"}, 66},
    {"UnwritableOutput", {"convert", "/dev/null", "@missing/dir/out.txt"}, 73},
    {"ReportWithoutOutput", {"report", "/dev/null"}, 64},
    {"ReportOtherExtension", {"report", "/dev/null", "@out.txt"}, 64},
    {"ReportNoExtension", {"report", "/dev/null", "@pdf"}, 64},
    {"ReportUnreadableInput", {"report", "@absent.txt", "@out.md"}, 66},
    {"ReportUnwritableOutput", {"report", "/dev/null", "@missing/dir/out.pdf"}, 73},
    // diff has diff(1)'s status for every kind of trouble.
    {"DiffUnreadableFile", {"diff", "@absent.txt", "/dev/null"}, 2},
    {"DiffOneFile", {"diff", "/dev/null"}, 2},
    {"DiffThreeFiles", {"diff", "/dev/null", "/dev/null", "/dev/null"}, 2},
    {"DiffFileAndNoPortName", {"diff", "/dev/null", "--port", "ttyS0"}, 2},
    // Ports are COM1 to COM255.
    {"RetrieveFromCom0", {"retrieve", "@out.txt", "--port", "COM0"}, 64},
    {"ResetOfCom256", {"reset", "--port", "COM256"}, 64},
    {"LiveOnCom0", {"live", "--port", "COM0"}, 64},
    // --seconds up to a year; more is a usage error, not a wrapped deadline.
    {"LiveLongerThanAYear", {"live", "--port", "COM1", "--seconds", "31622401"}, 64},
    {"LiveSecondsBeyondAnyInteger", {"live", "--port", "COM1", "--seconds", "99999999999"}, 64},
};

// Each row's name becomes the test's name, so a failing row is reported by name.
INSTANTIATE_TEST_SUITE_P(Failures, CliFailureTest, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// What "@odd" names in a row of the odd-file table.
enum class Odd { Fifo, FullDevice, NullDevice, Folder };

// One odd-file row: what to make at '@odd', the arguments, the expected status and a text that
// stderr must contain.
struct OddFileCase {
    const char* name;
    Odd odd;
    QStringList args;
    int exitCode;
    const char* reason; // on stderr; empty for success
};

class CliOddFileTest : public CliTest, public testing::WithParamInterface<OddFileCase> {};

// A device, a FIFO or a folder as OUT is written into or refused, never
// replaced; as IN it is read with bounds, never hanging.
TEST_P(CliOddFileTest, IsNeverReplacedAndNeverHangs) {
    // The path in the file-name encoding that the POSIX calls below take.
    const QByteArray odd = QFile::encodeName(Path("odd"));
    struct stat st {};
    switch (GetParam().odd) {
    case Odd::Fifo:
        // A FIFO with no process on the other end, so a plain open or read of it would block.
        ASSERT_EQ(::mkfifo(odd.constData(), 0600), 0);
        break;
    case Odd::FullDevice:
    case Odd::NullDevice:
        // A node of our own, never the system's /dev/full itself.
        if (::mknod(odd.constData(), S_IFCHR | 0600,
                    GetParam().odd == Odd::FullDevice ? makedev(1, 7) : makedev(1, 3)) != 0)
            GTEST_SKIP() << "device nodes cannot be made here";
        break;
    case Odd::Folder:
        ASSERT_TRUE(QDir(dir_.path()).mkdir("odd"));
        break;
    }
    // The file type is recorded before the run so that it can be compared afterwards.
    ASSERT_EQ(::stat(odd.constData(), &st), 0);
    const mode_t kind = st.st_mode & S_IFMT;
    QStringList args;
    for (const QString& a : GetParam().args)
        args << (a.startsWith('@') ? Path(qPrintable(a.mid(1))) : a);
    QElapsedTimer timer;
    timer.start();
    const CliRun run = Cli(args, dir_.path());
    // Cli would wait up to 30 seconds, so an elapsed time under 5 seconds shows that the tool gave
    // up on the odd file by itself.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err.constData();
    // Rows that succeed give an empty reason, which any stderr contains.
    EXPECT_TRUE(run.err.contains(GetParam().reason)) << run.err.constData();
    ASSERT_EQ(::stat(odd.constData(), &st), 0);
    // Writing a new file and moving it over the path would leave a regular file here. An unchanged
    // type therefore shows that the node itself was written to or refused.
    EXPECT_EQ(st.st_mode & S_IFMT, kind) << "replaced";
}

// ConvertFromZeros makes a folder only so that '@odd' exists for the stat calls. Its input is
// /dev/zero, which never ends and must be cut off at the size limit.
const OddFileCase kOddFiles[] = {
    {"ConvertIntoAFifoNobodyReads",
     Odd::Fifo,
     {"convert", "/dev/null", "@odd"},
     73,
     "No such device or address"},
    {"ConvertIntoAFullDevice",
     Odd::FullDevice,
     {"convert", "/dev/null", "@odd"},
     73,
     "No space left on device"},
    {"ConvertIntoANullDevice", Odd::NullDevice, {"convert", "/dev/null", "@odd"}, 0, ""},
    {"ConvertIntoAFolder", Odd::Folder, {"convert", "/dev/null", "@odd"}, 73, "Is a directory"},
    {"ReportIntoAFullDevice",
     Odd::FullDevice,
     {"report", "/dev/null", "@odd", "--format", "md"},
     73,
     "No space left on device"},
    {"ConvertFromAFifoWithoutWriter",
     Odd::Fifo,
     {"convert", "@odd", "@out.txt"},
     66,
     "no data came within"},
    {"ConvertFromZeros",
     Odd::Folder,
     {"convert", "/dev/zero", "@out.txt"},
     66,
     "larger than 16 MB"},
    {"ConvertFromAFolder", Odd::Folder, {"convert", "@odd", "@out.txt"}, 66, "Is a directory"},
};

INSTANTIATE_TEST_SUITE_P(OddFiles, CliOddFileTest, testing::ValuesIn(kOddFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, DashAsOutIsStandardOutput) {
    // '-' sends the output to stdout: the default file's 172 CRLF lines arrive there and no file
    // named '-' appears.
    CliRun run = Cli({"convert", "/dev/null", "-"}, dir_.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out.count("\r\n"), 172);
    EXPECT_FALSE(QFile::exists(Path("-")));
    // Markdown written to stdout begins with a heading, and HTML contains an html tag.
    run = Cli({"report", "/dev/null", "-", "--format", "md"}, dir_.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.out.startsWith("#")) << run.out.left(80).constData();
    run = Cli({"report", "/dev/null", "-", "--format", "html"}, dir_.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.out.contains("<html")) << run.out.left(80).constData();
    // A PDF is no text for a terminal; the format must be said.
    EXPECT_EQ(Cli({"report", "/dev/null", "-"}, dir_.path()).exitCode, 64);
    EXPECT_EQ(Cli({"report", "/dev/null", "-", "--format", "pdf"}, dir_.path()).exitCode, 64);
}

TEST_F(CliTest, DiffOfTwoFilesListsEachFieldOnStdout) {
    QFile a(Path("a.txt"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("Name Hut 4\r\na 12, M=1, U=0, G=3, R=0, P=4, O=7\r\n");
    a.close();
    QFile b(Path("b.txt"));
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // The same station, the sensor name only in the file: no difference there.
    b.write("Name Hut 4\r\na 12, M=1, U=0, G=2, R=0, P=4, O=7, A=PT100\r\nEWS 1\r\n");
    b.close();

    // A file compared with itself gives status 0 and prints nothing, as diff(1) does.
    const CliRun same = Cli({"diff", Path("a.txt"), Path("a.txt")});
    EXPECT_EQ(same.exitCode, 0) << same.err.constData();
    EXPECT_EQ(same.out, "");
    // Two differing files give status 1 and one line per changed field. G=3 against G=2 shows as
    // the range of AIN12, and EWS, absent from a and so at its default 0, shows against the 1 in
    // b. The sensor name A=PT100, given only in b, yields no line.
    const CliRun run = Cli({"diff", Path("a.txt"), Path("b.txt")});
    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    EXPECT_EQ(run.out, "AIN12 RANGE: \"625\" -> \"1250\"\nSystem EWS: \"0\" -> \"1\"\n");
    EXPECT_EQ(run.err, "");
}

// A convert that fails on its input must not truncate or replace an output that already exists.
TEST_F(CliTest, FailedConvertLeavesAnExistingOutputAlone) {
    QFile out(Path("out.txt"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("precious");
    out.close();
    EXPECT_EQ(Cli({"convert", Path("absent.txt"), Path("out.txt")}).exitCode, 66);
    EXPECT_EQ(Read(Path("out.txt")), "precious");
}

// A station file: one measured input feeding one output, and a password.
const char kStation[] = "Name Hut 4\r\n"
                        "Vref 1234.5\r\n"
                        "a 9, M=1, U=1, G=3, R=1, P=2, O=1\r\n"
                        "o 1, I=A9, N=1, X=0, S=0, V=0, P=2, A=Radiation\r\n"
                        "p 2, 0=-50, 1=0.1, 2=0, 3=0\r\n"
                        "Password s3cret\r\n";

// One report format: the output file name whose extension picks the format, the expected leading
// bytes, and the row for OUT1 as that format writes it.
struct ReportCase {
    const char* name;
    const char* out;
    const char* begins; // the file's first bytes
    const char* row;    // the output row, as this format writes it
};

class CliReportTest : public CliTest, public testing::WithParamInterface<ReportCase> {};

TEST_P(CliReportTest, WritesTheFormatOfTheExtension) {
    QFile in(Path("hut4.txt"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(kStation);
    in.close();
    const ReportCase& c = GetParam();
    QByteArray row = c.row;
    // No --format is given, so the extension of c.out alone decides the format, upper-case R.PDF
    // included.
    const CliRun run = Cli({"report", Path("hut4.txt"), Path(c.out)}, dir_.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    QByteArray text = Read(Path(c.out));
    EXPECT_TRUE(text.startsWith(c.begins)) << text.left(40).constData();
    // PDF output is turned back into text with pdftotext before the checks below; the
    // leading-bytes check above has already run on the raw file.
    if (text.startsWith("%PDF")) {
#ifdef PDFTOTEXT
        QProcess p;
        p.start(QStringLiteral(PDFTOTEXT), {QStringLiteral("-layout"), Path(c.out), "-"});
        ASSERT_TRUE(p.waitForFinished(30000));
        // Text extraction places words by their position, so the spaces
        // between cells vary: compare without them.
        text = p.readAllStandardOutput();
        // Spaces and newlines are removed from the extracted text, and spaces from the expected
        // row, so 'OUT1 Radiation A9' becomes 'OUT1RadiationA9' on both sides.
        text.replace(' ', "").replace('\n', "");
        row.replace(' ', "");
#else
        GTEST_SKIP() << "pdftotext is missing: scripts/install-deps installs poppler-utils";
#endif
    }
    // Each format must name the input file, carry the Vref value and contain the row.
    for (const QByteArray& expected : {QByteArray("hut4.txt"), QByteArray("1234.5"), row})
        EXPECT_TRUE(text.contains(expected)) << expected.constData() << "\n" << text.constData();
    // The password from kStation must not appear in any report.
    EXPECT_FALSE(text.contains("s3cret"));
}

const ReportCase kReports[] = {
    {"Markdown", "r.md", "# Configuration report",
     "| OUT1 | Radiation | A9 | yes | no | no | P2 | -50 | 0.1 | 0 | 0 |"},
    {"Html", "r.html", "<!DOCTYPE html>", "<td>OUT1</td><td>Radiation</td><td>A9</td>"},
    {"Pdf", "r.pdf", "%PDF-", "OUT1 Radiation A9 yes no no P2 -50 0.1 0 0"},
    {"PdfUpperCase", "R.PDF", "%PDF-", "AIN9 UNIP 625 yes OUT1 P2"},
};

INSTANTIATE_TEST_SUITE_P(Formats, CliReportTest, testing::ValuesIn(kReports),
                         [](const auto& info) { return std::string(info.param.name); });

// A German desktop's decimal comma must not reach the file: the tool writes
// the very bytes it writes under the C locale.
TEST_F(CliTest, ConvertWritesTheSameBytesUnderACommaLocale) {
    // Without the comma locale installed the test cannot show anything, so it stops with the
    // explanatory message.
    ASSERT_TRUE(corvina::test::ScopedNumericLocale().ok()) << corvina::test::kCommaLocaleMissing;
    QFile in(Path("in.txt"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write("Vref 1234.5\r\nModemInterval 1.5\r\np 1, 0=1.5, 1=-0.25, 2=1e-5, 3=3\r\n");
    in.close();
    // Two environments that differ only in LANG and LC_ALL: one uses the C locale and the other a
    // German locale.
    QProcessEnvironment c = QProcessEnvironment::systemEnvironment();
    c.insert("LANG", "C");
    c.insert("LC_ALL", "C");
    QProcessEnvironment german = c;
    german.insert("LANG", "de_DE.UTF-8");
    german.insert("LC_ALL", "de_DE.UTF-8");
    ASSERT_EQ(Cli({"convert", Path("in.txt"), Path("c.txt")}, dir_.path(), c).exitCode, 0);
    const CliRun run = Cli({"convert", Path("in.txt"), Path("de.txt")}, dir_.path(), german);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QByteArray inGerman = Read(Path("de.txt"));
    // The German run must produce, byte for byte, the file of the C run.
    EXPECT_EQ(inGerman, Read(Path("c.txt")));
    // Values are written in fixed forms: Vref and ModemInterval get three decimals, so 1234.5
    // becomes 1234.500, and 1e-5 gets a three-digit exponent as 1e-005.
    for (const char* line : {"\r\nVref 1234.500\r\n", "\r\nModemInterval 1.500\r\n",
                             "\r\np 1, 0=1.5, 1=-0.25, 2=1e-005, 3=3\r\n"})
        EXPECT_TRUE(inGerman.contains(line)) << line;
}

} // namespace
