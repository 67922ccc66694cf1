// The tool's commands run in the test process say and exit exactly as the
// tool does, and leave the test process as they found it.
#include "clirunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvina::test;

namespace {

// The name becomes the test's name, so each must be unique and usable as an identifier.
struct SameCase {
    const char* name;
    QStringList args;
};

class CliInProcessTest : public testing::TestWithParam<SameCase> {
protected:
    // Each test gets a fresh folder holding in.txt, the input the convert and diff cases read by a
    // relative path.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QFile file(dir_.filePath("in.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("EWS 0\r\nSaveConfig\r\nName Hut 5\r\nMeasInterval 7\r\n");
    }
    QTemporaryDir dir_;
};

// Both runs use the same folder and arguments; exit code, standard output and standard error must
// match byte for byte.
TEST_P(CliInProcessTest, GivesTheToolsStatusAndBytes) {
    CliCall call;
    call.workingDirectory = dir_.path();
    const CliRun tool = RunCliProcess(QStringLiteral(CORVINASETUP_CLI), GetParam().args, call);
    const CliRun here = RunCliInProcess(GetParam().args, call);
    EXPECT_EQ(here.exitCode, tool.exitCode);
    EXPECT_EQ(here.out.toStdString(), tool.out.toStdString());
    EXPECT_EQ(here.err.toStdString(), tool.err.toStdString());
}

// UnreadableFile names absent.txt, which SetUp never creates, so both runs take the same failure
// path.
const SameCase kSameCases[] = {
    {"NoCommand", {}},
    {"Usage", {"--help"}},
    {"UnknownCommand", {"nosuch"}},
    {"CommandHelp", {"send", "--help"}},
    {"HistoryHelp", {"history", "--help"}},
    {"UsageError", {"send", "in.txt"}},
    {"ConvertToStandardOutput", {"convert", "in.txt", "-"}},
    {"UnreadableFile", {"diff", "absent.txt", "in.txt"}},
};
INSTANTIATE_TEST_SUITE_P(Commands, CliInProcessTest, testing::ValuesIn(kSameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The inode a descriptor refers to. If capturing output left a standard descriptor pointing
// elsewhere, the inode would differ. On a failing fstat, st stays zeroed and 0 is returned.
ino_t Inode(int fd) {
    struct stat st {};
    EXPECT_EQ(fstat(fd, &st), 0);
    return st.st_ino;
}

// The command sees the call's folder and variables; the test gets its own
// descriptors, folder and variables back.
TEST(CliInProcessRunTest, LeavesTheTestProcessAsItWas) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each variable is given the opposite of what the call asks: one set, one unset, one with
    // another value, so any change leaking back into the test process shows in the checks below.
    qputenv("XDG_DATA_HOME", "/nonexistent");
    qunsetenv("CORVINA_UNSET_BY_THE_CALL");
    qputenv("CORVINA_SET_BY_THE_TEST", "kept");
    const QString here = QDir::currentPath();
    const ino_t in = Inode(STDIN_FILENO), out = Inode(STDOUT_FILENO), err = Inode(STDERR_FILENO);

    CliCall call;
    call.workingDirectory = dir.path();
    call.environment = {{"XDG_DATA_HOME", QFile::encodeName(dir.path())},
                        {"CORVINA_UNSET_BY_THE_CALL", "set"},
                        {"CORVINA_SET_BY_THE_TEST", std::nullopt}};
    // The history message names the call's XDG_DATA_HOME folder, which shows the command saw the
    // call's environment; exit 66 means no history was found there.
    const CliRun history = RunCliInProcess({"history"}, call);
    EXPECT_EQ(history.exitCode, 66);
    EXPECT_EQ(history.err, "corvinasetup-cli: There is no station history at " +
                               QFile::encodeName(dir.path()) + "/CorvinaSetup/history yet.\n");
    // The relative out.txt lands in the call's working directory, which shows the command ran
    // there.
    const CliRun convert = RunCliInProcess({"convert", "/dev/null", "out.txt"}, call);
    EXPECT_EQ(convert.exitCode, 0) << convert.err.constData();
    EXPECT_TRUE(QFile::exists(dir.filePath("out.txt")));

    EXPECT_EQ(QDir::currentPath(), here);
    EXPECT_EQ(qgetenv("XDG_DATA_HOME"), "/nonexistent");
    EXPECT_FALSE(qEnvironmentVariableIsSet("CORVINA_UNSET_BY_THE_CALL"));
    EXPECT_EQ(qgetenv("CORVINA_SET_BY_THE_TEST"), "kept");
    EXPECT_EQ(Inode(STDIN_FILENO), in);
    EXPECT_EQ(Inode(STDOUT_FILENO), out);
    EXPECT_EQ(Inode(STDERR_FILENO), err);
}

} // namespace
