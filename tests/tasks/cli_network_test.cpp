// corvinasetup-cli with --port URL: the same commands through ser2net on
// loopback in front of the simulated logger.
#include "clirunner.h"
#include "simanswers.h"
#include "tasktestsupport.h"

#include "ser2netserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

using namespace corvina;
using namespace corvina::test;

namespace {

// Fixture for every test here: ser2net bridges loopback TCP to the simulated logger's slave path.
// The simulator's system name is set to "Hut 4", so a retrieve can be told apart from a
// configuration that a send changed to "Hut 5".
class CliNetworkTest : public SimulatedLogger {
protected:
    void SetUp() override {
        // The skip comes before SimulatedLogger::SetUp, so no simulator is started on a machine
        // without ser2net.
        if (!Ser2netServer::Installed())
            GTEST_SKIP() << "ser2net is not installed (scripts/install-deps)";
        SimulatedLogger::SetUp();
        ASSERT_TRUE(m_Dir.isValid());
        LoggerConfig cfg = SimFactoryConfig();
        cfg.System.Name = QStringLiteral("Hut 4");
        m_Sim.SetConfig(cfg);
        QString error;
        // The server starts only after the simulator's config is set, and it is pointed at the
        // simulator's slave path. If it fails to start, the test ends and shows ser2net's error
        // text.
        ASSERT_TRUE(m_Server.Start(m_Sim.SlavePath(), &error)) << error.toStdString();
    }

    // Arguments that start with '@' become paths in the temporary directory, so "@in.txt" becomes
    // m_Dir/in.txt and "@backups" becomes m_Dir/backups. args is taken by value so the loop can
    // rewrite it. The CLI runs in that directory with a 90 s timeout.
    CliRun Cli(QStringList args) const {
        for (QString& a : args)
            if (a.startsWith(QLatin1Char('@')))
                a = m_Dir.filePath(a.mid(1));
        CliCall call;
        call.workingDirectory = m_Dir.path();
        call.timeoutMs = 90000;
        return RunCliProcess(QStringLiteral(CORVINASETUP_CLI), args, call);
    }
    // Starts `live` on url, reads until it printed `lines` lines, then ends
    // it with SIGINT as Ctrl+C does.
    CliRun LiveUntil(const QString& url, int lines) const {
        QProcess process;
        process.start(QStringLiteral(CORVINASETUP_CLI), {"live", "--port", url});
        EXPECT_TRUE(process.waitForStarted());
        CliRun run;
        QElapsedTimer timer;
        timer.start();
        // The loop reads in 100 ms slices. It ends on the line count, on the process ending early,
        // or after 30 s, so a live session that never prints cannot hang the test.
        while (run.out.count('\n') < lines && process.state() == QProcess::Running &&
               timer.elapsed() < 30000) {
            process.waitForReadyRead(100);
            run.out += process.readAllStandardOutput();
        }
        // SIGINT is sent only to a process that is still running. One that already ended keeps its
        // own exit code.
        if (process.state() == QProcess::Running)
            ::kill(pid_t(process.processId()), SIGINT);
        EXPECT_TRUE(process.waitForFinished(20000));
        // This collects output that arrived between the last read in the loop and the exit.
        run.out += process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        // An abnormal exit, such as a crash or a kill, reports -1, so it can never match an
        // expected code.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return run;
    }
    // ASSERT_TRUE in this void helper returns only from the helper. The calling test continues,
    // and its later checks fail on the missing file.
    void Write(const QString& name, const QByteArray& bytes) const {
        QFile f(m_Dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Read(const QString& name) const {
        QFile f(m_Dir.filePath(name));
        // A file that cannot be opened reads as empty, so a later contains() check fails instead
        // of the test stopping.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Holds inputs, outputs and backups. Cli, Write and Read all resolve names against it, and it
    // is removed with the fixture.
    QTemporaryDir m_Dir;
    Ser2netServer m_Server;
};

// A verified send with a backup that moves the logger to 9600 bit/s, then
// diff, retrieve, live and reset at 9600, all over rfc2217://.
TEST_F(CliNetworkTest, EveryCommandWorksOverRfc2217) {
    m_Sim.SetFaults({.checkSpeed = true});
    const QString url = m_Server.Rfc2217Url();
    Write("in.txt", "Name Hut 5\r\nSerial2 9600\r\n");
    CliRun run = Cli({"send", "@in.txt", "--port", url, "--verify", "--backup", "@backups"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Sending "Serial2 9600" moved the simulator's line to 9600 bit/s, so every later command
    // passes --speed 9600.
    EXPECT_EQ(m_Sim.LineSpeed(), 9600);
    // The backup must be exactly one file, in a subdirectory named 12340612 under the backups
    // directory.
    EXPECT_EQ(QDir(m_Dir.filePath("backups/12340612")).entryList(QDir::Files).size(), 1);

    run = Cli({"diff", "@in.txt", "--port", url, "--speed", "9600"});
    EXPECT_EQ(run.exitCode, 0) << run.out.constData() << run.err.constData();

    run = Cli({"retrieve", "@out.txt", "--port", url, "--speed", "9600"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(Read("out.txt").contains("\r\nName Hut 5\r\n"));

    // Faults are cleared before live, so checkSpeed applies only to send, diff and retrieve.
    m_Sim.SetFaults({});
    StartLiveRows(LiveOutputs(QStringLiteral("0")), 100);
    run = LiveUntil(url, 5);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_GE(run.out.count('\n'), 5) << run.out.constData();
    m_Sim.StopLive();

    run = Cli({"reset", "--port", url});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    // The reset is checked on the simulator's side: "SetDefaultConfig\r" must have reached it
    // through the bridge.
    EXPECT_TRUE(m_Sim.ReceivedCommands().contains("SetDefaultConfig\r"));
}

TEST_F(CliNetworkTest, RawTcpRetrievesLivesAndRefusesARateChange) {
    const QString url = m_Server.RawUrl();
    CliRun run = Cli({"retrieve", "@out.txt", "--port", url});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(Read("out.txt").contains("\r\nName Hut 4\r\n"));

    StartLiveRows(LiveOutputs(QStringLiteral("0")), 100);
    run = LiveUntil(url, 5);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_GE(run.out.count('\n'), 5) << run.out.constData();
    m_Sim.StopLive();

    // Clearing the recorded commands lets the check at the end see only what the refused send
    // wrote.
    m_Sim.ClearReceivedCommands();
    Write("in.txt", "Name Hut 5\r\nSerial2 9600\r\n");
    run = Cli({"send", "@in.txt", "--port", url});
    // Exit code 6. The empty command list checked below shows that the CLI refuses the rate change
    // on a raw TCP link before it writes anything.
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_TRUE(run.err.contains("Serial2 to 9600 bit/s while the link runs at 115200"))
        << run.err.constData();
    EXPECT_TRUE(m_Sim.ReceivedCommands().isEmpty());
}

// Exit codes and the cause on the second line; the next command works.
TEST_F(CliNetworkTest, FailuresExitWithTheirCodeAndCause) {
    CliRun run = Cli({"retrieve", "@out.txt", "--port",
                      QStringLiteral("tcp://127.0.0.1:%1").arg(m_Server.Rfc2217Port())});
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_TRUE(run.err.contains("(wrong URL kind)")) << run.err.constData();

    // An rfc2217 URL with no port exits with 64, before any connection is tried.
    run = Cli({"retrieve", "@out.txt", "--port", "rfc2217://10.0.0.5"});
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_TRUE(run.err.contains("names no host and port")) << run.err.constData();

    // The URL is taken before Stop, so the refused connection targets the same address that worked
    // before.
    const QString url = m_Server.Rfc2217Url();
    m_Server.Stop();
    run = Cli({"retrieve", "@out.txt", "--port", url});
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_TRUE(run.err.contains("(connection refused)")) << run.err.constData();

    QString error;
    // The server is restarted for the remaining checks.
    ASSERT_TRUE(m_Server.Start(m_Sim.SlavePath(), &error)) << error.toStdString();
    // Another client holding the server's port: once a row reached it, it
    // holds the connection.
    StartLiveRows(LiveOutputs(QStringLiteral("0")), 100);
    QProcess other;
    other.start(QStringLiteral(CORVINASETUP_CLI), {"live", "--port", m_Server.Rfc2217Url()});
    ASSERT_TRUE(other.waitForStarted());
    QByteArray seen;
    QElapsedTimer timer;
    timer.start();
    // The loop waits for two rows, which shows that this second client holds the connection before
    // the retrieve is tried.
    while (seen.count('\n') < 2 && other.state() == QProcess::Running && timer.elapsed() < 30000) {
        other.waitForReadyRead(100);
        seen += other.readAllStandardOutput();
    }
    ASSERT_GE(seen.count('\n'), 2) << other.readAllStandardError().constData();
    run = Cli({"retrieve", "@out.txt", "--port", m_Server.Rfc2217Url()});
    // Exit code 5, whose cause names the other client.
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_TRUE(run.err.contains("in use by another client")) << run.err.constData();
    ::kill(pid_t(other.processId()), SIGINT);
    ASSERT_TRUE(other.waitForFinished(20000));
    // The other client, ended by SIGINT, must still exit with 0.
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().constData();
    m_Sim.StopLive();

    // Once the other client is gone, the same URL works again.
    run = Cli({"retrieve", "@out.txt", "--port", m_Server.Rfc2217Url()});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
}

} // namespace
