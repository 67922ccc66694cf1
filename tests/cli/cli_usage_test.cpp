// Every command's --help, and the usage errors each command refuses before
// it touches a file or a port.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Exit status and both output streams of one finished run.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the tool in workDir with the inherited environment and waits up to 30 seconds. The
// working directory is set on every call, so the usage tests can check that nothing was created
// there.
CliRun Cli(const QStringList& args, const QString& workDir) {
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.start(QStringLiteral(CORVINASETUP_CLI), args);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// A command and the option texts its help must contain, written as the help writes them, such as
// '--format md|html'.
struct HelpCase {
    const char* command;
    QStringList options; // each must be named in the help
};

// Each test gets its own empty temporary folder as working directory.
class CliHelpTest : public testing::TestWithParam<HelpCase> {
protected:
    QTemporaryDir dir_;
};

TEST_P(CliHelpTest, PrintsTheCommandsOptionsOnStdoutAndExitsZero) {
    const HelpCase& c = GetParam();
    // The long and short forms must behave alike.
    for (const char* help : {"--help", "-h"}) {
        const CliRun run = Cli({c.command, help}, dir_.path());
        // Help counts as success: status 0, nothing on stderr and the text on stdout.
        EXPECT_EQ(run.exitCode, 0) << help << run.err.constData();
        EXPECT_EQ(run.err, "") << help;
        // The help begins with the command's own usage line.
        EXPECT_TRUE(run.out.startsWith(QByteArray("usage: corvinasetup-cli ") + c.command))
            << help << "\n"
            << run.out.constData();
        for (const QString& option : c.options)
            EXPECT_TRUE(run.out.contains(option.toUtf8())) << option.toStdString();
    }
    // The tool's own usage names the command too.
    EXPECT_TRUE(Cli({"--help"}, dir_.path()).out.contains(QByteArray("  ") + c.command + " "));
}

// Every command with its options; convert's 'IN OUT' and restore's 'SN REV' are positional words
// in the synopsis.
const HelpCase kHelps[] = {
    {"convert", {"IN OUT"}},
    {"report", {"--format md|html"}},
    {"ports", {"--verbose", "--json"}},
    {"diff",
     {"--port COMn", "--speed BPS", "--log FILE", "--show-secrets", "--json", "--history DIR",
      "--no-history"}},
    {"send",
     {"--port COMn", "--speed BPS", "--log FILE", "--set-time", "--verify", "--show-secrets",
      "--backup DIR", "--history DIR", "--no-history"}},
    {"retrieve", {"--port COMn", "--speed BPS", "--log FILE", "--info", "--json", "--no-history"}},
    {"reset", {"--port COMn", "--speed BPS", "--log FILE", "--backup DIR", "--no-history"}},
    {"clock", {"--port COMn", "--speed BPS", "--log FILE", "--precise", "--set", "--json"}},
    {"find", {"--port COMn"}},
    {"live",
     {"--port COMn", "--speed BPS", "--config FILE", "--seconds N", "--csv FILE", "--json"}},
    {"restore", {"SN REV", "--port COMn", "--verify", "--backup DIR"}},
};

INSTANTIATE_TEST_SUITE_P(Commands, CliHelpTest, testing::ValuesIn(kHelps),
                         [](const auto& info) { return std::string(info.param.command); });

// history is checked apart from the table, for its sync form and its --show option.
TEST(CliHistoryHelpTest, NamesItsFormsOnStdout) {
    QTemporaryDir dir;
    const CliRun run = Cli({"history", "--help"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("history sync [REMOTE]")) << run.out.constData();
    EXPECT_TRUE(run.out.contains("--show REV")) << run.out.constData();
}

// One usage error: the arguments, the expected status and the start of the message after the
// tool's prefix.
struct UsageCase {
    const char* name;
    QStringList args;
    int exitCode;
    const char* says; // on stderr after "corvinasetup-cli: "
};

class CliUsageTest : public testing::TestWithParam<UsageCase> {
protected:
    QTemporaryDir dir_;
};

// Refused with the reason, the command's synopsis and its usage status;
// nothing on standard output and no file made (the log and the backup
// folder named in some rows included).
TEST_P(CliUsageTest, IsRefusedWithTheReasonAndTheSynopsis) {
    const UsageCase& c = GetParam();
    const CliRun run = Cli(c.args, dir_.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
    // The reason comes first on stderr, right after the tool's name, and the command's synopsis
    // follows it.
    EXPECT_TRUE(run.err.startsWith(QByteArray("corvinasetup-cli: ") + c.says))
        << run.err.constData();
    EXPECT_TRUE(run.err.contains("usage: corvinasetup-cli")) << run.err.constData();
    EXPECT_EQ(run.out, "");
    // No file at all may appear in the working folder, so rows naming l.txt, b or h show that
    // these are not made before the arguments are checked.
    EXPECT_TRUE(QDir(dir_.path()).isEmpty()) << "a usage error made a file";
}

// Usage errors exit 64, except diff's, which exit 2. An option is rejected by the exact word
// written, so '-verify' is named with one dash. In HistoryWithoutFolder the word after --history
// starts with a dash and is not taken as its folder, while '--backup=' and '--log=' are the equals
// form with an empty value. A bit rate of one digit or with a leading zero is refused, and so is a
// URL without a port.
const UsageCase kUsageErrors[] = {
    // What a command does not take, with its name as written.
    {"SendOptionOfRetrieve",
     {"send", "in.txt", "--port", "COM7", "--info"},
     64,
     "send does not take --info"},
    {"RetrieveSingleDash",
     {"retrieve", "out.txt", "--port", "COM7", "-verify"},
     64,
     "retrieve does not take -verify"},
    {"ClockBackup",
     {"clock", "--port", "COM7", "--backup", "b"},
     64,
     "clock does not take --backup"},
    {"LiveLog", {"live", "--port", "COM7", "--log", "l.txt"}, 64, "live does not take --log"},
    {"FindSpeed", {"find", "--port", "COM7", "--speed", "9600"}, 64, "find does not take --speed"},
    {"FindPositional", {"find", "--port", "COM7", "x"}, 64, "find does not take 'x'"},
    {"ConvertFlag", {"convert", "--verbose", "a", "b"}, 64, "convert does not take --verbose"},
    // A value that is missing, or empty where it names a file or folder.
    {"PortAtTheEnd", {"retrieve", "out.txt", "--port"}, 64, "--port needs a value"},
    {"LogAtTheEnd", {"reset", "--port", "COM7", "--log"}, 64, "--log needs a file"},
    {"EmptyLog", {"reset", "--port", "COM7", "--log", ""}, 64, "--log needs a file"},
    {"EmptyBackup",
     {"send", "in.txt", "--port", "COM7", "--backup="},
     64,
     "--backup needs a folder"},
    {"HistoryWithoutFolder",
     {"retrieve", "o.txt", "--port", "COM7", "--history", "--no-history"},
     64,
     "--history needs a folder"},
    {"HistoryAndNoHistory",
     {"retrieve", "o.txt", "--port", "COM7", "--history", "h", "--no-history"},
     64,
     "--history and --no-history exclude each other"},
    {"ReportFormatPdf",
     {"report", "a.txt", "-", "--format", "pdf"},
     64,
     "--format takes md or html"},
    // The shared checks of --port and --speed, for every command that takes them.
    {"ClockWithoutPort", {"clock"}, 64, "clock needs --port COMn"},
    {"FindWithoutPort", {"find"}, 64, "find needs --port COMn"},
    {"ClockOnCom256", {"clock", "--port", "COM256"}, 64, "'COM256' is no port name"},
    {"FindOnADevicePath", {"find", "--port", "/dev/ttyS0"}, 64, "'/dev/ttyS0' is no port name"},
    {"EqualsFormOfABadPort", {"reset", "--port=COM0"}, 64, "'COM0' is no port name"},
    {"LiveSpeedOfOneDigit",
     {"live", "--port", "COM7", "--speed", "9"},
     64,
     "'9' is no bit rate such as 115200"},
    {"ClockSpeedWithLeadingZero",
     {"clock", "--port", "COM7", "--speed", "09600"},
     64,
     "'09600' is no bit rate"},
    {"UrlWithoutPort", {"clock", "--port", "rfc2217://host"}, 64, "'rfc2217://host'"},
    // Positional words.
    {"RestoreWithoutSnAndRev", {"restore", "--port", "COM7"}, 64, "restore takes SN, REV"},
    {"ResetWithAFile", {"reset", "in.txt", "--port", "COM7"}, 64, "reset takes no file"},
    {"SendTwoFiles",
     {"send", "a.txt", "b.txt", "--port", "COM7"},
     64,
     "send takes exactly one file"},
    // diff exits 2 for any trouble, its usage errors included.
    {"DiffUnknownOption",
     {"diff", "a.txt", "b.txt", "--verbose"},
     2,
     "diff does not take --verbose"},
    {"DiffTwoFilesAndAPort",
     {"diff", "a.txt", "b.txt", "--port", "COM7"},
     2,
     "diff takes exactly one file"},
    {"DiffBadSpeed",
     {"diff", "a.txt", "--port", "COM7", "--speed", "fast"},
     2,
     "'fast' is no bit rate"},
    {"DiffEmptyLog", {"diff", "a.txt", "--port", "COM7", "--log="}, 2, "--log needs a file"},
};

// Rows are named after their name field.
INSTANTIATE_TEST_SUITE_P(Errors, CliUsageTest, testing::ValuesIn(kUsageErrors),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
