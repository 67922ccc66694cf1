// corvinasetup-cli's logger commands against the simulated logger: they run
// the program's own task code and turn its result into the exit status.
#include "clirunner.h"
#include "fulldisk.h"
#include "simanswers.h"
#include "tasktestsupport.h"

#include "portmap.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvina;
using namespace corvina::test;

namespace {

// In memory, where the commands run in this process on the simulator's
// virtual clock, except for the tests that need the tool as a process of its
// own on a pseudo-terminal: another process holds the port or reads the port
// list, another user runs it, a full disk in a namespace of its own, and one
// retrieve and one send at the protocol's real pace. tests/tasks/CMakeLists.txt
// names the same tests as the ones that start programs.
class CliLoggerTest : public SimulatedLogger {
protected:
    // Each entry is a piece of a test name below, e.g. "FullDisk" occurs in both full-disk tests;
    // those tests run the tool as its own process on a pseudo-terminal, the rest in memory on the
    // virtual clock. A renamed test keeps its mode only if this list and
    // tests/tasks/CMakeLists.txt follow.
    CliLoggerTest()
        : SimulatedLogger(
              InMemoryExcept({"PortHeld", "VerbosePortList", "NoPermission", "FullDisk",
                              "RetrieveSavesTheConfiguration", "SendListsUnacknowledged"})) {}

    // Later tests check these values: "Name Hut 4" in a retrieved file, "Date 05.03.2024" from
    // --info, and System.Name still "Hut 4" after a refused or failed change.
    void SetUp() override {
        SimulatedLogger::SetUp();
        // Every path helper resolves against m_Dir, so a test without its temporary folder stops
        // here.
        ASSERT_TRUE(m_Dir.isValid());
        LoggerConfig cfg = SimFactoryConfig();
        cfg.System.Name = QStringLiteral("Hut 4");
        m_Sim.SetConfig(cfg);
        m_Sim.SetClock(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)));
    }

    // An argument starting with '@' names a file in the test folder, e.g. "@out.txt" becomes
    // m_Dir/out.txt. args is taken by value so the caller's list keeps its '@' forms. The default
    // timeout is 60 s; find raises it because silent bit rates cost real waits.
    CliRun Cli(QStringList args, int timeoutMs = 60000) const {
        for (QString& a : args)
            if (a.startsWith(QLatin1Char('@')))
                a = Path(a.mid(1));
        CliCall call;
        call.workingDirectory = m_Dir.path();
        call.timeoutMs = timeoutMs;
        // The simulator's line decides the mode: in memory the tool's task code runs in this
        // process, otherwise the built binary runs as a child.
        if (m_Sim.Line() == SimLine::InMemory)
            return RunCliInProcess(args, call);
        return RunCliProcess(QStringLiteral(CORVINASETUP_CLI), args, call);
    }
    QString Path(const QString& name) const { return m_Dir.filePath(name); }
    // A failed open is a fatal failure that returns only from this helper, so the calling test
    // continues. WriteOnly truncates any earlier content.
    void Write(const QString& name, const QByteArray& bytes) const {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty, so a missing file compares equal to "".
    QByteArray Read(const QString& name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The tool takes COM-style names; log lines below expect this port to print as COM7.
    const QString m_Port = QStringLiteral("COM%1").arg(kSimPort);
    // Working directory for every run. It is removed with the fixture, so each test starts with an
    // empty folder.
    QTemporaryDir m_Dir;
};

// The configuration goes to the file, while --info prints the logger's identity and driver table
// on stdout with nothing on stderr.
TEST_F(CliLoggerTest, RetrieveSavesTheConfigurationAndPrintsTheLoggersData) {
    const CliRun run = Cli({"retrieve", "@out.txt", "--port", m_Port, "--info"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    // The saved file uses CRLF line ends; the name comes from SetUp.
    EXPECT_TRUE(Read("out.txt").contains("\r\nName Hut 4\r\n"));
    const QList<QByteArray> lines = run.out.split('\n');
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], "SN 12340612");
    EXPECT_EQ(lines[1], "DeviceModel Kettering");
    EXPECT_EQ(lines[2], "Version 2.41");
    EXPECT_EQ(lines[3], "Date 05.03.2024");
    // Only hour and minute are fixed: this test runs as a process at real pace, so seconds pass
    // between setting the clock and the query.
    EXPECT_TRUE(lines[4].startsWith("Time 09:05:")) << lines[4].constData();
    // The clock as set above, read at the identity query against this PC's.
    EXPECT_TRUE(lines[5].startsWith("Clock ") && lines[5].contains(" behind this PC, \xc2\xb1"))
        << lines[5].constData();
    // Fourteen SerialDriver lines in all, with the first and the last pinned and the rest only
    // counted.
    EXPECT_EQ(lines[6], "SerialDriver 1,1,NONE");
    EXPECT_EQ(run.out.count("SerialDriver "), 14);
    EXPECT_TRUE(run.out.endsWith("SerialDriver 42,0,WaterTemp\n"));
}

// kMissingPort has no device behind it. The command fails with exit 6, and the old file must still
// hold "precious", so retrieve must not truncate its output before the logger has answered.
TEST_F(CliLoggerTest, FailedRetrieveLeavesAnExistingFileAlone) {
    Write("out.txt", "precious");
    const CliRun run =
        Cli({"retrieve", "@out.txt", "--port", QStringLiteral("COM%1").arg(kMissingPort)});
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_TRUE(run.err.contains("Communication Error. Check PC baud rate setting, please."))
        << run.err.constData();
    EXPECT_EQ(Read("out.txt"), "precious");
}

// SetUp named the logger "Hut 4", so an empty name afterwards shows that the reset reached the
// logger at the given speed.
TEST_F(CliLoggerTest, ResetRestoresTheFactoryConfiguration) {
    const CliRun run = Cli({"reset", "--port", m_Port, "--speed", "115200"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(m_Sim.Config().System.Name, QString());
}

// The logger answers "Name" but not the oversized RepInterval. Exit 3 reports the silence, lists
// the command on stderr, and the accepted name is still stored.
TEST_F(CliLoggerTest, SendListsUnacknowledgedCommandsAndExitsWith3) {
    // Written by hand: a report interval longer than its line may carry.
    Write("in.txt", "Name Hut 5\r\nRepInterval 1234567\r\n");
    const CliRun run = Cli({"send", "@in.txt", "--port", m_Port});
    EXPECT_EQ(run.exitCode, 3) << run.err.constData();
    EXPECT_TRUE(run.err.contains("Commands with no response:\n  RepInterval 1234567\n"))
        << run.err.constData();
    EXPECT_EQ(m_Sim.Config().System.Name, QStringLiteral("Hut 5"));
    // The simulator counts two saves during this one send.
    EXPECT_EQ(m_Sim.SaveCount(), 2);
}

// PortHolder keeps the port open in another process. The tool must exit with 5 before sending any
// command, so nothing reaches the wire.
TEST_F(CliLoggerTest, PortHeldByAnotherProcessExitsWith5) {
    Write("in.txt", "Name Hut 5\r\n");
    PortHolder holder(kSimPort);
    ASSERT_TRUE(holder.Holding());
    const CliRun run = Cli({"send", "@in.txt", "--port", m_Port, "--set-time"});
    EXPECT_EQ(run.exitCode, 5);
    // The message names the program that holds the port.
    const QString held = QStringLiteral("Error Message:\n  COM port used by another application\n");
    const QString openIn = QStringLiteral("  %1 is open in ").arg(m_Sim.SlavePath());
    const QString pid = QStringLiteral(" (process %1).\n").arg(holder.Pid());
    const QString err = QString::fromLocal8Bit(run.err);
    EXPECT_TRUE(err.contains(held)) << run.err.constData();
    // Between the device path and the pid comes the holder's program name, which varies, so any
    // text up to the line end is allowed there. Both fixed parts are escaped because the path and
    // the parentheses contain regex characters.
    EXPECT_TRUE(err.contains(QRegularExpression(QRegularExpression::escape(openIn) + "[^\n]+" +
                                                QRegularExpression::escape(pid))))
        << run.err.constData();
    EXPECT_TRUE(Wire().isEmpty());
}

// The verbose port list names the device behind the ports folder's link, and
// for a port another program holds, that program.
TEST_F(CliLoggerTest, VerbosePortListNamesTheDeviceAndItsHolder) {
    // A free port's verbose line is "COMn<TAB>device<TAB>", with the pseudo-terminal as the device
    // the ports folder's link points to.
    const QString free = QStringLiteral("%1\t%2\t").arg(m_Port, m_Sim.SlavePath());
    CliRun run = Cli({"ports", "--verbose"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(QString::fromLocal8Bit(run.out).contains(free)) << run.out.constData();

    PortHolder holder(kSimPort);
    ASSERT_TRUE(holder.Holding());
    run = Cli({"ports", "--verbose"});
    const QString held = QString::fromLocal8Bit(run.out);
    // The text after the free-port prefix, up to the line end, is the held port's line. If the
    // prefix is missing, section() yields an empty string and the check below fails.
    const QString line = held.section(free, 1).section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(line.contains(QStringLiteral("(process %1)").arg(holder.Pid())))
        << run.out.constData();
    // Without --verbose, no line may be just the port name while the holder keeps it open.
    EXPECT_EQ(Cli({"ports"}).out.contains(m_Port.toLatin1() + "\n"), false);
}

// A user outside the device's group learns which group to join instead of
// being sent to check the bit rate.
TEST_F(CliLoggerTest, NoPermissionNamesTheGroupToJoin) {
    // Only root can change the owner of the pseudo-terminal and switch to another user, so other
    // runs skip.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can hand the device to another user";
    const group* dialout = getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    const QByteArray pty = QFile::encodeName(m_Sim.SlavePath());
    // Owner root, group dialout and mode 0660: the unprivileged user without groups cannot open
    // the device, which produces the permission error under test.
    ASSERT_EQ(chown(pty.constData(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(pty.constData(), 0660), 0);
    // The unprivileged user runs a copy of the tool from a folder it can
    // reach, and must reach the ports folder's link.
    QTemporaryDir bin;
    // The build tree may be out of the other user's reach, so a copy goes into a fresh folder.
    const QString cli = bin.filePath("corvinasetup-cli");
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVINASETUP_CLI), cli));
    // Both the copy's folder and the ports folder must be searchable by others (0755), or the run
    // would fail for a different reason.
    for (const QString& dir : {bin.path(), PortsDirectory()})
        ASSERT_EQ(chmod(QFile::encodeName(dir).constData(), 0755), 0);

    QProcess process;
    process.setWorkingDirectory(bin.path());
    // setpriv runs the copy with user and group 65534 and no extra groups, so the dialout group
    // check fails.
    process.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", cli, "reset",
                              "--port", m_Port});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray err = process.readAllStandardError();
    // Exit 6 like other open failures, but the message names the group instead of pointing at the
    // baud rate.
    EXPECT_EQ(process.exitCode(), 6) << err.constData();
    EXPECT_TRUE(err.contains(QStringLiteral("No permission to open %1. Add your user to the group "
                                            "'dialout' (sudo adduser $USER dialout) and log in "
                                            "again.")
                                 .arg(m_Sim.SlavePath())
                                 .toLocal8Bit()))
        << err.constData();
    EXPECT_TRUE(Wire().isEmpty());
}

// One refused command line: name becomes the test's name suffix, args go through Cli, and exitCode
// is the status expected.
struct UsageCase {
    const char* name;
    QStringList args;
    int exitCode;
};

class CliLoggerUsageTest : public CliLoggerTest, public testing::WithParamInterface<UsageCase> {};

// in.txt exists so that each case fails only for its named fault. Refusal must happen before the
// port opens: stderr starts with the program's prefix and nothing reaches the wire.
TEST_P(CliLoggerUsageTest, IsRefusedBeforeTheLoggerHearsAnything) {
    Write("in.txt", "Name Hut 5\r\n");
    const CliRun run = Cli(GetParam().args);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err.constData();
    EXPECT_TRUE(run.err.startsWith("corvinasetup-cli: ")) << run.err.constData();
    EXPECT_TRUE(Wire().isEmpty());
}

// 64 and 66 are the numbers sysexits.h gives to usage errors and unreadable input. COM7 is never
// opened here. absent.txt is never written, which gives exit 66.
const UsageCase kUsageCases[] = {
    {"SendWithoutPort", {"send", "@in.txt"}, 64},
    {"PortThatIsNoComName", {"send", "@in.txt", "--port", "/dev/ttyS0"}, 64},
    {"SpeedThatIsNoNumber", {"reset", "--port", "COM7", "--speed", "fast"}, 64},
    {"RetrieveWithoutOutput", {"retrieve", "--port", "COM7"}, 64},
    {"ResetWithAFile", {"reset", "@in.txt", "--port", "COM7"}, 64},
    {"OptionOfAnotherCommand", {"reset", "--port", "COM7", "--info"}, 64},
    {"UnreadableFile", {"send", "@absent.txt", "--port", "COM7"}, 66},
};
// The name generator turns each case's name into the test's suffix, so names must be unique and
// contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Usage, CliLoggerUsageTest, testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A diff against a fresh retrieve finds nothing: exit 0 and empty stdout.
TEST_F(CliLoggerTest, DiffAgainstTheLoggerNamesWhatItHoldsDifferently) {
    ASSERT_EQ(Cli({"retrieve", "@held.txt", "--port", m_Port}).exitCode, 0);
    const CliRun same = Cli({"diff", "@held.txt", "--port", m_Port});
    EXPECT_EQ(same.exitCode, 0) << same.err.constData();
    EXPECT_EQ(same.out, "");

    LoggerConfig changed = m_Sim.Config();
    // Analog index 11 prints as AIN12, so channels count from one. The line reads file value
    // "2500" -> logger value "1250", and exit 1 means the two differ.
    changed.Analog[11].Range = QStringLiteral("1250");
    m_Sim.SetConfig(changed);
    const CliRun different = Cli({"diff", "@held.txt", "--port", m_Port});
    EXPECT_EQ(different.exitCode, 1) << different.err.constData();
    EXPECT_EQ(different.out, "AIN12 RANGE: \"2500\" -> \"1250\"\n");
}

// A silent logger makes diff exit 2 with nothing on stdout, so a failed retrieve cannot pass as
// "no differences" (0) or "differences" (1).
TEST_F(CliLoggerTest, DiffWhenTheRetrieveFailsIsTrouble) {
    Write("in.txt", "Name Hut 5\r\n");
    m_Sim.SetFaults({.silent = true});
    const CliRun run = Cli({"diff", "@in.txt", "--port", m_Port});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.contains("No Response from Datalogger")) << run.err.constData();
}

// A verify that agrees prints nothing and exits 0.
TEST_F(CliLoggerTest, VerifiedSendOfAConfigurationTheLoggerKeeps) {
    Write("in.txt", "Name Hut 5\r\nMeasInterval 30\r\n");
    const CliRun run = Cli({"send", "@in.txt", "--port", m_Port, "--verify"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out, "");
    // The read-back follows the send's closing "Exit".
    const QList<QByteArray> wire = Wire();
    // The last SaveConfig marks the end of the send; a System? query after it shows the read-back
    // happened after the save.
    const qsizetype save = wire.lastIndexOf("SaveConfig\r");
    ASSERT_GE(save, 0);
    EXPECT_TRUE(wire.mid(save).contains("System?\r"));
}

// The logger's PC link runs at Serial2 once the send took it: the read-back
// must too, or a logger that checks the speed hears nothing.
TEST_F(CliLoggerTest, VerifiedSendReadsBackAtTheLoggersNewSpeed) {
    // Serial2 57600 changes the logger's PC link. With checkSpeed, the simulator ignores bytes
    // sent at another rate, so only a read-back at 57600 gets answers; the session log names that
    // speed on its verify line.
    Write("in.txt", "Name Hut 5\r\nSerial2 57600\r\n");
    m_Sim.SetFaults({.checkSpeed = true});
    const CliRun run = Cli({"send", "@in.txt", "--port", m_Port, "--verify", "--log", "@s.log"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(Read("s.log").contains(" verify COM7 57600\n")) << Read("s.log").constData();
    EXPECT_EQ(m_Sim.LineSpeed(), 57600);
}

// unstoredLines makes the simulator drop the MeasInterval line. Verify then exits 4 and shows sent
// "30" against what the logger kept, while the name, stored normally, is "Hut 5".
TEST_F(CliLoggerTest, VerifiedSendFindsALineTheLoggerLost) {
    Write("in.txt", "Name Hut 5\r\nMeasInterval 30\r\n");
    SimFaults faults;
    faults.unstoredLines = {"MeasInterval "};
    m_Sim.SetFaults(faults);
    const CliRun run = Cli({"send", "@in.txt", "--port", m_Port, "--verify"});
    EXPECT_EQ(run.exitCode, 4) << run.err.constData();
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.contains("\nSystem MeasInterval: \"30\" -> \"")) << run.err.constData();
    EXPECT_EQ(m_Sim.Config().System.Name, QStringLiteral("Hut 5"));
}

// The backup is what `retrieve` saves from the logger before it changes.
struct BackupCase {
    // name is the test suffix, args the command without port or backup, and suffix what follows
    // the timestamp in the backup's file name.
    const char* name;
    QStringList args;
    const char* suffix;
};

class CliBackupTest : public CliLoggerTest, public testing::WithParamInterface<BackupCase> {
protected:
    // '@' is resolved here too, because the full-disk test passes these arguments straight to
    // RunProgram and not through Cli.
    QStringList Args() const {
        QStringList args = GetParam().args;
        args << "--port" << m_Port << "--backup" << Path("backups");
        for (QString& a : args)
            if (a.startsWith(QLatin1Char('@')))
                a = Path(a.mid(1));
        return args;
    }
    // The commands of a retrieve; nothing else may reach a logger whose
    // backup failed.
    static bool IsRetrieveCommand(const QByteArray& c) {
        // A bare CR, Exit, Service and queries ending in "?\r" only read. Anything else, e.g.
        // "Name Hut 5\r" or "SaveConfig\r", would change the logger.
        return c == "\r" || c == "Exit\r" || c == "Service\r" || c.endsWith("?\r");
    }
};

// before.txt is a plain retrieve of the unchanged logger, the content the backup must equal.
TEST_P(CliBackupTest, KeepsWhatRetrieveSavesBeforeTheChange) {
    Write("in.txt", "Name Hut 5\r\n");
    ASSERT_EQ(Cli({"retrieve", "@before.txt", "--port", m_Port}).exitCode, 0);
    // The stamp uses this PC's clock, not the simulator's 2024 clock. Together with the
    // addSecs(-1) below, two seconds of slack cover whole-second rounding at the start.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    const CliRun run = Cli(Args());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();

    // Backups go into a folder named after the logger's serial number, 12340612, under the
    // --backup folder.
    const QDir folder(Path("backups/12340612"));
    const QStringList files = folder.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << qPrintable(files.join(' '));
    // File name is yyyyMMdd-HHmmss followed by the case's suffix, e.g.
    // "20240305-090507-before-send.txt".
    const QRegularExpression name(
        QStringLiteral("^(\\d{8}-\\d{6})%1$").arg(QRegularExpression::escape(GetParam().suffix)));
    const QRegularExpressionMatch m = name.match(files[0]);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(files[0]);
    const QDateTime stamp = QDateTime::fromString(m.captured(1), "yyyyMMdd-HHmmss");
    EXPECT_GE(stamp, started.addSecs(-1));
    EXPECT_LE(stamp, QDateTime::currentDateTime());
    QFile backup(folder.filePath(files[0]));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), Read("before.txt"));
}

// The logger falls silent once the backup's retrieve is under way. Exit 1, no backup folder, and
// only reading commands on the wire show the change never began.
TEST_P(CliBackupTest, AFailedBackupRetrieveChangesNothing) {
    Write("in.txt", "Name Hut 5\r\n");
    // Silent from "Service" on.
    m_Sim.SetFaults({.stopAfter = 2});
    const CliRun run = Cli(Args());
    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    EXPECT_FALSE(QDir(Path("backups")).exists());
    for (const QByteArray& c : Wire())
        EXPECT_TRUE(IsRetrieveCommand(c)) << c.constData();
    EXPECT_EQ(m_Sim.Config().System.Name, QStringLiteral("Hut 4"));
}

// A plain file named "backups" blocks the folder. The tool exits 73, and the change after the
// backup never reaches the logger.
TEST_P(CliBackupTest, ABackupThatCannotBeWrittenStopsWith73) {
    Write("in.txt", "Name Hut 5\r\n");
    Write("backups", "a file where the folder should be");
    const CliRun run = Cli(Args());
    EXPECT_EQ(run.exitCode, 73) << run.err.constData();
    // The reason and what it means, as two sentences.
    EXPECT_TRUE(run.err.contains(": Not a directory. Nothing was changed.\n"))
        << run.err.constData();
    for (const QByteArray& c : Wire())
        EXPECT_TRUE(IsRetrieveCommand(c)) << c.constData();
    EXPECT_EQ(m_Sim.Config().System.Name, QStringLiteral("Hut 4"));
}

// A full disk where the backup goes: the task that depends on the copy does
// not start, the tool says why and exits with 73.
TEST_P(CliBackupTest, ABackupOnAFullDiskStopsWith73) {
    Write("in.txt", "Name Hut 5\r\n");
    ASSERT_TRUE(QDir(m_Dir.path()).mkdir("backups"));
    const QStringList args = Args();
    const int status = RunOnFullDisk(Path("backups"), {}, [&] {
        const int code =
            RunProgram(QStringLiteral(CORVINASETUP_CLI), args, Path("stdout"), Path("stderr"));
        // The listing is taken inside the callback, where the full disk is in place, and saved for
        // the checks outside.
        QFile listing(Path("listing"));
        if (listing.open(QIODevice::WriteOnly))
            listing.write(QDir(Path("backups"))
                              .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                              .join(' ')
                              .toUtf8());
        return code;
    });
    if (status == kNoFullDisk)
        GTEST_SKIP() << "no user and mount namespaces here";
    const QByteArray err = Read("stderr");
    EXPECT_EQ(status, 73) << err.constData();
    EXPECT_TRUE(err.contains("No space left on device")) << err.constData();
    // The filler that fills the disk is always there; the serial-number folder may or may not have
    // been made before space ran out.
    EXPECT_TRUE(Read("listing") == "filler" || Read("listing") == "12340612 filler")
        << Read("listing").constData();
    for (const QByteArray& c : Wire())
        EXPECT_TRUE(IsRetrieveCommand(c)) << c.constData();
    EXPECT_EQ(m_Sim.Config().System.Name, QStringLiteral("Hut 4"));
}

const BackupCase kBackupCases[] = {
    {"Send", {"send", "@in.txt"}, "-before-send.txt"},
    {"Reset", {"reset"}, "-before-reset.txt"},
};
INSTANTIATE_TEST_SUITE_P(Backup, CliBackupTest, testing::ValuesIn(kBackupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no --speed, the log's first line shows the default 115200.
TEST_F(CliLoggerTest, TheLogHoldsEveryCommandOfASend) {
    Write("in.txt", "Name Hut 5\r\n");
    const CliRun run = Cli({"send", "@in.txt", "--port", m_Port, "--log", "@session.log"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QByteArray> log = Read("session.log").split('\n');
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log[0].endsWith(" send COM7 115200")) << log[0].constData();
    // Each command the logger received, in order, as a "> " line.
    qsizetype at = 0;
    // Each command is escaped as the log writes it and searched from just after the previous
    // match, so the log must hold every command and in wire order.
    for (QByteArray command : Wire()) {
        const QByteArray entry = " > " + command.replace("\r", "\\r").replace("\n", "\\n");
        while (at < log.size() && !log[at].endsWith(entry))
            ++at;
        ASSERT_LT(at, log.size()) << "not in the log: " << entry.constData();
        ++at;
    }
    EXPECT_TRUE(Read("session.log").contains(" < Service\\r\\r\\nService mode started\\r\\n\n"));
    // The file ends with a newline, so the last split element is empty and the result line is
    // second from last.
    EXPECT_TRUE(log[log.size() - 2].endsWith(" result 0")) << log[log.size() - 2].constData();
}

// out.txt is on the full disk with old content. The copy to after.txt happens inside the callback
// and lands outside the full disk, so the check sees what was left.
TEST_F(CliLoggerTest, RetrieveOntoAFullDiskKeepsTheOldFile) {
    ASSERT_TRUE(QDir(m_Dir.path()).mkdir("disk"));
    const QByteArray old = "EWS 0\r\nSaveConfig\r\nName Old\r\n";
    const QStringList args = {"retrieve", Path("disk/out.txt"), "--port", m_Port};
    const int status = RunOnFullDisk(Path("disk"), {{"out.txt", old}}, [&] {
        const int code =
            RunProgram(QStringLiteral(CORVINASETUP_CLI), args, Path("stdout"), Path("stderr"));
        QFile::copy(Path("disk/out.txt"), Path("after.txt"));
        return code;
    });
    if (status == kNoFullDisk)
        GTEST_SKIP() << "no user and mount namespaces here";
    EXPECT_EQ(status, 73) << Read("stderr").constData();
    EXPECT_TRUE(Read("stderr").contains("No space left on device"));
    // Exit 73, and the old file unchanged byte for byte: the tool must not replace it with a
    // partial write.
    EXPECT_EQ(Read("after.txt"), old);
}

// The SIM PIN and the passwords are "••••" in every listing, changed or not,
// unless the user asks for them.
TEST_F(CliLoggerTest, DiffAndVerifyMaskSecretsUnlessAsked) {
    // The logger holds PIN 4711 while the file says 1234, so the PIN line differs; the passwords
    // differ too.
    LoggerConfig held = m_Sim.Config();
    held.Modem.ModemPIN = QStringLiteral("4711");
    held.Modem.Password = QStringLiteral("s3cret");
    m_Sim.SetConfig(held);
    Write("in.txt", "Name Hut 4\r\nModemPIN 1234\r\nPassword other\r\n");
    const QByteArray dots = "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2";
    const CliRun masked = Cli({"diff", "@in.txt", "--port", m_Port});
    EXPECT_EQ(masked.exitCode, 1) << masked.err.constData();
    // Both sides are masked, though they differ. Direction is file -> logger, as in the plain diff
    // above.
    EXPECT_TRUE(masked.out.contains("Modem ModemPIN: \"" + dots + "\" -> \"" + dots + "\"\n"))
        << masked.out.constData();
    EXPECT_FALSE(masked.out.contains("4711") || masked.out.contains("1234") ||
                 masked.out.contains("s3cret") || masked.out.contains("other"))
        << masked.out.constData();
    const CliRun shown = Cli({"diff", "@in.txt", "--port", m_Port, "--show-secrets"});
    EXPECT_TRUE(shown.out.contains("Modem ModemPIN: \"1234\" -> \"4711\"\n"))
        << shown.out.constData();

    // Two files, and a verify that finds the PIN line lost.
    Write("other.txt", "Name Hut 4\r\nModemPIN 4711\r\n");
    // Two files and no port: secrets stay masked in a file-only diff as well.
    const CliRun files = Cli({"diff", "@in.txt", "@other.txt"});
    EXPECT_EQ(files.exitCode, 1);
    EXPECT_FALSE(files.out.contains("4711") || files.out.contains("1234")) << files.out.constData();
    EXPECT_TRUE(Cli({"diff", "@in.txt", "@other.txt", "--show-secrets"}).out.contains("4711"));
    SimFaults faults;
    faults.unstoredLines = {"ModemPIN "};
    // The logger drops the PIN line, so verify exits 4; its report masks the sent PIN and shows
    // neither value.
    m_Sim.SetFaults(faults);
    const CliRun verify = Cli({"send", "@in.txt", "--port", m_Port, "--verify"});
    EXPECT_EQ(verify.exitCode, 4) << verify.err.constData();
    EXPECT_TRUE(verify.err.contains("Modem ModemPIN: \"" + dots + "\"")) << verify.err.constData();
    EXPECT_FALSE(verify.err.contains("1234") || verify.err.contains("4711"))
        << verify.err.constData();
}

// Line noise between the bytes of a secret line: the log still masks it, as
// the reader would find the key.
TEST_F(CliLoggerTest, TheLogMasksSecretsInNoisyAnswers) {
    // The PIN and the APN password must be in the logger's answers so the log has something to
    // mask.
    LoggerConfig held = m_Sim.Config();
    held.Modem.ModemPIN = QStringLiteral("4711");
    held.Modem.PasswordApn = QStringLiteral("apnsecret");
    m_Sim.SetConfig(held);
    SimFaults faults;
    // garbageEvery adds line noise to the answers; retrieve must still succeed and save the real
    // PIN to the file, which is never masked.
    faults.garbageEvery = 5;
    m_Sim.SetFaults(faults);
    const CliRun run = Cli({"retrieve", "@out.txt", "--port", m_Port, "--log", "@s.log"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    ASSERT_TRUE(Read("out.txt").contains("\r\nModemPIN 4711\r\n"));
    // The log escapes what it cannot print: read it back as the reader would.
    QByteArray plain;
    const QList<QByteArray> lines = Read("s.log").split('\n');
    for (QByteArray line : lines) {
        // Escaped CRs become real again, escaped LFs are dropped, and every \xNN escape of noise
        // bytes is removed, giving the text a reader sees.
        line.replace(QByteArrayLiteral("\\r"), "\r").replace(QByteArrayLiteral("\\n"), "");
        static const QRegularExpression kHex(QStringLiteral("\\\\x[0-9a-f]{2}"));
        plain += QString::fromLatin1(line).remove(kHex).toLatin1() + '\n';
    }
    // The log masks with asterisks, unlike diff and verify, which use bullets.
    EXPECT_TRUE(plain.contains("ModemPIN ****")) << plain.constData();
    EXPECT_FALSE(plain.contains("4711")) << plain.constData();
    EXPECT_FALSE(plain.contains("apnsecret")) << plain.constData();
}

// The output's folders do not exist, so the file cannot be created: exit 73 with the program's
// prefix on stderr.
TEST_F(CliLoggerTest, RetrieveToAnUnwritableFileExitsWith73) {
    const CliRun run = Cli({"retrieve", "@missing/dir/out.txt", "--port", m_Port});
    EXPECT_EQ(run.exitCode, 73);
    EXPECT_TRUE(run.err.startsWith("corvinasetup-cli: ")) << run.err.constData();
}

// find tries the link panel's bit rates in turn on a line that garbles every
// other one; each silent bit rate costs the handshake's waits.
struct FindCase {
    // name is the test suffix, loggerSpeed the simulator's rate, and out and err the exact stdout
    // and stderr expected.
    const char* name;
    int loggerSpeed; // 0: a logger that never answers
    int exitCode;
    const char* out;
    const char* err;
};

// The silent case's message lists the seven rates tried, in order from 1200 up to 115200.
const FindCase kFindCases[] = {
    {"At9600", 9600, 0, "9600\n", "the logger on COM7 answers at 9600 bit/s"},
    {"At115200", 115200, 0, "115200\n", "the logger on COM7 answers at 115200 bit/s"},
    {"SilentPort", 0, 1, "",
     "no answer from a logger on COM7 at 1200, 2400, 9600, 19200, 38400, 57600, 115200 bit/s"},
};

class CliFindTest : public CliLoggerTest, public testing::WithParamInterface<FindCase> {};

// Silent logger, or one that answers only at its own rate.
TEST_P(CliFindTest, PrintsTheBitRateThatAnswersAfterTheHandshakeAlone) {
    const FindCase& c = GetParam();
    if (c.loggerSpeed == 0) {
        m_Sim.SetFaults({.silent = true});
    } else {
        m_Sim.SetFaults({.checkSpeed = true});
        m_Sim.SetLineSpeed(c.loggerSpeed);
    }
    // 150 s, since a silent port costs the handshake's waits at all seven rates.
    const CliRun run = Cli({"find", "--port", m_Port}, 150000);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.constData();
    EXPECT_EQ(run.out, QByteArray(c.out));
    // stdout holds only the rate, for scripts; the readable sentence goes to stderr.
    EXPECT_EQ(run.err, "corvinasetup-cli: " + QByteArray(c.err) + '\n');
    const QList<QByteArray> wire = Wire();
    ASSERT_FALSE(wire.isEmpty());
    // find sends only the handshake: CR, Exit and Service, never a query or a write.
    for (const QByteArray& command : wire)
        EXPECT_TRUE(command == "\r" || command == "Exit\r" || command == "Service\r")
            << command.constData();
    if (c.loggerSpeed == 0) {
        EXPECT_GE(wire.count("Service\r"), 7); // tried at every bit rate
    } else {
        // The logger heard the handshake at its own bit rate, then its end.
        EXPECT_EQ(wire.mid(wire.size() - 4),
                  (QList<QByteArray>{"\r", "Exit\r", "Service\r", "Exit\r"}));
        // The last bytes the simulator heard came at the logger's own rate, and the closing Exit
        // left service mode.
        EXPECT_EQ(m_Sim.ReceivedSpeeds().last(), c.loggerSpeed);
        EXPECT_FALSE(m_Sim.InServiceMode());
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, CliFindTest, testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
