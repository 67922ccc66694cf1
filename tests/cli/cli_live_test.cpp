// corvinasetup-cli live against the simulated logger: the header and the
// rows on standard output with and without a configuration, a row that
// arrives in pieces, the end at a signal or after its time with 0, nothing
// sent to the logger, the recording beside the output, and port and file
// failures.
#include "simanswers.h"
#include "tasktestsupport.h"
#include "tessarsetupdoc.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>

using namespace corvina;
using namespace corvina::test;

namespace {

struct LiveRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QList<QByteArray> out; // lines without their LF
    QByteArray err;
};

QList<QByteArray> Lines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

LiveRun Finish(QProcess& process) {
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitCode(), process.exitStatus(), Lines(process.readAllStandardOutput()),
            process.readAllStandardError()};
}

class CliLiveTest : public SimulatedLogger {
protected:
    void SetUp() override {
        SimulatedLogger::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QString SaveConfig(const LoggerConfig& cfg, const char* name) {
        LoggerConfig copy = cfg;
        CTessarSetupDoc doc(copy);
        QString error;
        EXPECT_TRUE(doc.OnSaveDocument(Path(name), &error)) << error.toStdString();
        return Path(name);
    }
    void Start(QProcess& process, const QStringList& args) {
        process.start(QStringLiteral(CORVINASETUP_CLI),
                      QStringList{"live", "--port", QStringLiteral("COM%1").arg(kSimPort)} + args);
        ASSERT_TRUE(process.waitForStarted());
    }
    LiveRun Run(const QStringList& args) {
        QProcess process;
        Start(process, args);
        return Finish(process);
    }
    // Runs the command until what it printed so far is enough for the test,
    // then ends it with SIGINT as Ctrl+C does: for tests about the rows
    // rather than about --seconds.
    using Enough = std::function<bool(const QList<QByteArray>& out, const QByteArray& err)>;
    LiveRun RunUntil(const QStringList& args, const Enough& enough) {
        QProcess process;
        return RunUntil(process, args, enough);
    }
    LiveRun RunUntil(QProcess& process, const QStringList& args, const Enough& enough) {
        Start(process, args);
        QByteArray out;
        QByteArray err;
        QElapsedTimer timer;
        timer.start();
        while (!enough(Lines(out), err) && process.state() == QProcess::Running &&
               timer.elapsed() < 20000) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
            err += process.readAllStandardError();
        }
        if (process.state() == QProcess::Running)
            ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        EXPECT_TRUE(process.waitForFinished(20000));
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        return {process.exitCode(), process.exitStatus(), Lines(out), err};
    }

    QTemporaryDir m_dir;
};

TEST_F(CliLiveTest, HeaderAndRowsTabSeparated) {
    const struct {
        const char* name;
        QString format;
        bool withConfig;
        QByteArray header;
        int values; // on each output line after date and time
    } cases[] = {
        {"blank-separated", "Default", true, "Date\tTime\tTemp\tMax\tHum", 3},
        {"comma-separated", "CSV", true, "Date\tTime\tTemp\tMax\tHum", 3},
        // A new configuration has no outputs: Date and Time only, and the
        // logger's three values are named as not fitting.
        {"without a configuration", "Default", false, "Date\tTime", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LoggerConfig cfg = LiveOutputs(c.format);
        StartLiveRows(cfg, 100);
        QStringList args;
        if (c.withConfig)
            args << "--config" << SaveConfig(cfg, "station.txt");
        const LiveRun run =
            RunUntil(args, [&](const QList<QByteArray>& out, const QByteArray& err) {
                return out.size() >= 5 && (c.withConfig || err.contains("rows carry"));
            });
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        ASSERT_GE(run.out.size(), 4);
        EXPECT_EQ(run.out[0], c.header);
        for (qsizetype k = 1; k < run.out.size(); ++k) {
            const QList<QByteArray> cells = run.out[k].split('\t');
            ASSERT_EQ(cells.size(), 2 + c.values) << run.out[k].constData();
            EXPECT_TRUE(QDate::fromString(QString::fromLatin1(cells[0]), "dd.MM.yyyy").isValid())
                << run.out[k].constData();
            EXPECT_TRUE(QTime::fromString(QString::fromLatin1(cells[1]), "hh:mm:ss").isValid());
            if (c.values == 3)
                EXPECT_DOUBLE_EQ(cells[3].toDouble() - cells[2].toDouble(), 5.0);
        }
        EXPECT_EQ(run.err.contains("rows carry 3 values, the table has 0 columns"), !c.withConfig)
            << run.err.constData();
        m_Sim.StopLive();
    }
    EXPECT_TRUE(Wire().isEmpty()) << "the live command sends nothing";
}

TEST_F(CliLiveTest, ARowInPiecesIsPrintedOnceWhole) {
    const LoggerConfig cfg = LiveOutputs("Default");
    SimFaults faults;
    faults.pieceBytes = 9;
    // A row takes 160 ms to come, longer than a read: most rows arrive over
    // two or more reads. The logger rests between rows, or it would drop
    // what the program leaves unread for a second.
    faults.piecePauseMs = 40;
    m_Sim.SetFaults(faults);
    StartLiveRows(cfg, 400);
    const LiveRun run =
        RunUntil({"--config", SaveConfig(cfg, "station.txt")},
                 [](const QList<QByteArray>& out, const QByteArray&) { return out.size() >= 5; });
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    ASSERT_GE(run.out.size(), 2);
    for (qsizetype k = 1; k < run.out.size(); ++k)
        EXPECT_EQ(run.out[k].split('\t').size(), 5) << run.out[k].constData();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
}

TEST_F(CliLiveTest, EachRowReachesThePipeAtOnceAndASignalEndsWithZero) {
    const LoggerConfig cfg = LiveOutputs("Default");
    StartLiveRows(cfg, 100);
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QProcess process;
        Start(process, {"--config", SaveConfig(cfg, "station.txt")});
        // Rows come while the command still runs: nothing waits in a buffer.
        QByteArray seen;
        QElapsedTimer timer;
        timer.start();
        while (Lines(seen).size() < 3 && timer.elapsed() < 10000) {
            process.waitForReadyRead(200);
            seen += process.readAllStandardOutput();
        }
        ASSERT_GE(Lines(seen).size(), 3) << seen.constData();
        ASSERT_EQ(process.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        timer.restart();
        const LiveRun run = Finish(process);
        EXPECT_LT(timer.elapsed(), 2000);
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    }
    EXPECT_TRUE(Wire().isEmpty());
}

TEST_F(CliLiveTest, AReaderThatGoesAwayEndsItWithZero) {
    const LoggerConfig cfg = LiveOutputs("Default");
    StartLiveRows(cfg, 50);
    // The command's own exit status, from behind `| head -n 3`.
    QProcess process;
    process.start(QStringLiteral("bash"),
                  {"-c", QStringLiteral("'%1' live --port COM%2 | head -n 3; exit ${PIPESTATUS[0]}")
                             .arg(QStringLiteral(CORVINASETUP_CLI))
                             .arg(kSimPort)});
    const LiveRun run = Finish(process);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out.size(), 3);
}

TEST_F(CliLiveTest, TheRecordingHoldsTheRowsPrinted) {
    const LoggerConfig cfg = LiveOutputs("CSV");
    StartLiveRows(cfg, 100);
    // Ends after its time: the recording is closed whole then too.
    const LiveRun run = Run(
        {"--seconds", "1", "--config", SaveConfig(cfg, "station.txt"), "--csv", Path("rows.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QFile file(Path("rows.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> recorded = Lines(file.readAll());
    ASSERT_EQ(recorded.size(), run.out.size());
    EXPECT_EQ(recorded[0], "Date,Time,Temp,Max,Hum,Received\r");
    for (qsizetype k = 1; k < recorded.size(); ++k) {
        QList<QByteArray> cells = recorded[k].chopped(1).split(',');
        ASSERT_EQ(cells.size(), 6);
        EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(cells.takeLast()), Qt::ISODateWithMs)
                        .isValid());
        EXPECT_EQ(cells.join('\t'), run.out[k]);
    }
}

TEST_F(CliLiveTest, AFailingRecordingStopsAloneTheRowsGoOn) {
    const LoggerConfig cfg = LiveOutputs("Default");
    StartLiveRows(cfg, 100);
    // A file size limit of 200 bytes: the header and a few rows fit.
    QProcess process;
    process.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{200, 200};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // Until rows came after the recording stopped.
    const auto recordedLines = [&] {
        QFile file(Path("rows.csv"));
        return file.open(QIODevice::ReadOnly) ? Lines(file.readAll()).size() : 0;
    };
    const LiveRun run =
        RunUntil(process, {"--config", SaveConfig(cfg, "station.txt"), "--csv", Path("rows.csv")},
                 [&](const QList<QByteArray>& out, const QByteArray& err) {
                     return err.contains("stopped") && out.size() > recordedLines() + 1;
                 });
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.contains("Recording to " + Path("rows.csv").toUtf8() + " stopped"))
        << run.err.constData();
    EXPECT_EQ(run.err.count("stopped"), 1);
    QFile file(Path("rows.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> recorded = Lines(file.readAll());
    EXPECT_GE(recorded.size(), 2);
    EXPECT_GT(run.out.size(), recorded.size()); // the rows went on
    for (const QByteArray& line : recorded)
        EXPECT_TRUE(line.endsWith('\r')) << "whole lines only: " << line.constData();

    // A target that cannot be written at all: nothing starts.
    const LiveRun full = Run({"--seconds", "1", "--csv", "/dev/full"});
    EXPECT_EQ(full.exitCode, 73);
    EXPECT_TRUE(full.err.contains("Cannot record to /dev/full")) << full.err.constData();
}

TEST_F(CliLiveTest, PortFailuresGiveTheTasksMessagesAndResults) {
    {
        QProcess process;
        process.start(
            QStringLiteral(CORVINASETUP_CLI),
            {"live", "--port", QStringLiteral("COM%1").arg(kMissingPort), "--seconds", "1"});
        const LiveRun run = Finish(process);
        EXPECT_EQ(run.exitCode, 6);
        EXPECT_TRUE(run.err.contains("Communication Error")) << run.err.constData();
    }
    PortHolder holder(kSimPort);
    ASSERT_TRUE(holder.Holding());
    const LiveRun run = Run({"--seconds", "1"});
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_TRUE(run.err.contains("COM port used by another application")) << run.err.constData();
}

// Times beyond what a millisecond int holds (2^31 ms is 24.9 days, 2^32 ms
// 49.7 days): the run goes on instead of ending at once.
TEST_F(CliLiveTest, LongRunsKeepTheirDeadline) {
    StartLiveRows(LiveOutputs("Default"), 200);
    for (const char* seconds : {"2147484", "4294968", "31622400"}) {
        SCOPED_TRACE(seconds);
        QProcess process;
        Start(process, {"--seconds", seconds});
        EXPECT_FALSE(process.waitForFinished(1500)) << process.readAllStandardError().constData();
        ASSERT_EQ(process.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        const LiveRun run = Finish(process);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    }
}

TEST_F(CliLiveTest, UsageErrors) {
    for (const QStringList& args :
         {QStringList{"live"}, QStringList{"live", "--port", "7"},
          QStringList{"live", "--port", "COM7", "--seconds", "0"},
          QStringList{"live", "--port", "COM7", "--speed", "fast"},
          QStringList{"live", "--port", "COM7", "extra"}, QStringList{"live", "--port", "COM0"},
          QStringList{"live", "--port", "COM256"},
          QStringList{"live", "--port", "COM7", "--seconds", "31622401"},
          QStringList{"live", "--port", "COM7", "--seconds", "4294967296"}}) {
        QProcess process;
        process.start(QStringLiteral(CORVINASETUP_CLI), args);
        const LiveRun run = Finish(process);
        EXPECT_EQ(run.exitCode, 64) << args.join(' ').toStdString();
    }
}

} // namespace
