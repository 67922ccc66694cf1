// corvinasetup-cli's clock command and its --json documents against the
// simulated logger and a station history. Every document is checked against its schema under
// tests/json by a reader independent of ours (Python's json module), which
// also reads back the figures the tests look at.
#include "clirunner.h"
#include "simanswers.h"
#include "tasktestsupport.h"
#include "tessarsetupdoc.h"

#include "clockoffset.h"
#include "configscript.h"
#include "stationhistory.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace corvina;
using namespace corvina::test;

namespace {

// In memory, the commands running in this process on the simulator's virtual
// clock, but for live, which takes the process's signals and waits for rows
// in real time.
class CliJsonTest : public SimulatedLogger {
protected:
    CliJsonTest() : SimulatedLogger(InMemoryExcept({"Live"})) {}

    void SetUp() override {
        SimulatedLogger::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // A clock 93.4 s behind this PC's that gains 20 ppm.
        m_Sim.SetClockOffset(-93.4);
        m_Sim.SetClockDrift(20);
    }

    CliRun Cli(const QStringList& args) const {
        CliCall call;
        call.workingDirectory = m_dir.path();
        // The default station history lies in the test's folder, never the
        // user's.
        call.environment = {{"XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("data"))}};
        if (m_Sim.Line() == SimLine::InMemory)
            return RunCliInProcess(args, call);
        return RunCliProcess(QStringLiteral(CORVINASETUP_CLI), args, call);
    }

    // Checks out against tests/json/<schema> with Python; returns the values
    // of keys as Python printed them (JSON), one per key. Fails the test
    // when the document does not fit.
    QList<QByteArray> Check(const QByteArray& out, const char* schema, const QStringList& keys = {},
                            bool lines = false) {
        const QString file = m_dir.filePath(QStringLiteral("out.json"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(out);
        f.close();
        QStringList args{QStringLiteral(JSON_CHECKER),
                         QStringLiteral(JSON_SCHEMAS "/") + QLatin1String(schema), file};
        if (lines)
            args << QStringLiteral("--lines");
        for (const QString& key : keys)
            args << QStringLiteral("--get") << key;
        QProcess python;
        python.start(QStringLiteral(PYTHON3), args);
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << schema << ":\n"
                                        << python.readAllStandardError().constData() << "\n"
                                        << out.constData();
        QList<QByteArray> values = python.readAllStandardOutput().split('\n');
        values.removeAll(QByteArray());
        return values;
    }

    QString SaveConfig(const LoggerConfig& cfg, const char* name) {
        LoggerConfig copy = cfg;
        CTessarSetupDoc doc(copy);
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QString error;
        EXPECT_TRUE(doc.OnSaveDocument(path, &error)) << error.toStdString();
        return path;
    }

    // The logger's clock against the PC's, the clock the port runs on.
    double TrueOffsetS() const {
        const qint64 pc = ProtocolClock(m_Sim).EpochMs();
        return double(m_Sim.Clock().toMSecsSinceEpoch() - pc) / 1000.0;
    }

    const QString m_port = QStringLiteral("COM%1").arg(kSimPort);
    QTemporaryDir m_dir;
};

TEST_F(CliJsonTest, ClockPrintsTheOffsetWithItsUncertainty) {
    const CliRun run = Cli({"clock", "--port", m_port});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
    const QList<QByteArray> lines = run.out.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Logger clock ")) << lines[0].constData();
    // 93.4 s behind, read to about half a second.
    EXPECT_TRUE(lines[1].startsWith("Offset 93.") || lines[1].startsWith("Offset 92.") ||
                lines[1].startsWith("Offset 94."))
        << lines[1].constData();
    EXPECT_TRUE(lines[1].contains(" s behind this PC, \xc2\xb1")) << lines[1].constData();
}

TEST_F(CliJsonTest, PreciseClockIsWithinATenthOfASecondOrSo) {
    const CliRun run = Cli({"clock", "--port", m_port, "--precise", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const double truth = TrueOffsetS();
    const QList<QByteArray> v = Check(run.out, "clock.schema.json", {"offset_s", "uncertainty_s"});
    ASSERT_EQ(v.size(), 2);
    const double offset = v[0].toDouble();
    const double uncertainty = v[1].toDouble();
    EXPECT_NEAR(offset, truth, 0.2);
    EXPECT_LE(std::abs(offset - truth), uncertainty + 0.02);
    EXPECT_LE(uncertainty, 0.2);
}

TEST_F(CliJsonTest, ClockSetLeavesTheLoggerWithinHalfASecond) {
    const CliRun run = Cli({"clock", "--port", m_port, "--set", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_NEAR(TrueOffsetS(), 0.0, 0.5);
    const QList<QByteArray> v =
        Check(run.out, "clock.schema.json", {"offset_s", "offset_after_s", "set"});
    ASSERT_EQ(v.size(), 3);
    EXPECT_NEAR(v[0].toDouble(), -93.4, 1.1);
    EXPECT_NEAR(v[1].toDouble(), 0.0, 0.5);
    EXPECT_EQ(v[2], "true");
    // Nothing of the configuration was sent or stored.
    for (const QByteArray& line : Wire())
        EXPECT_TRUE(line == "\r" || line == "Exit\r" || line == "Service\r" || line == "?\r" ||
                    line.startsWith("Date ") || line.startsWith("Time "))
            << line.constData();
    EXPECT_EQ(m_Sim.SaveCount(), 0);
}

TEST_F(CliJsonTest, SilentLoggerKeepsTheExitStatusAndTheMessageOnStderr) {
    m_Sim.SetFaults({.silent = true});
    const CliRun run = Cli({"clock", "--port", m_port, "--json"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("No Response from Datalogger")) << run.err.constData();
    const QList<QByteArray> v = Check(run.out, "clock.schema.json", {"offset_s", "result"});
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0], "null");
    EXPECT_EQ(v[1], "1");
}

TEST_F(CliJsonTest, RetrieveInfoDocumentCarriesTheIdentityAndTheClock) {
    const CliRun run =
        Cli({"retrieve", m_dir.filePath("out.txt"), "--port", m_port, "--info", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const double truth = TrueOffsetS();
    const QList<QByteArray> v =
        Check(run.out, "retrieve-info.schema.json", {"sn", "offset_s", "uncertainty_s"});
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[0], "\"12340612\"");
    EXPECT_LE(std::abs(v[1].toDouble() - truth), v[2].toDouble() + 0.02);
}

TEST_F(CliJsonTest, DiffDocumentsKeepDiffsExitStatus) {
    LoggerConfig a = SimFactoryConfig();
    LoggerConfig b = a;
    b.System.MeasInterval = a.System.MeasInterval + 5;
    const QString first = SaveConfig(a, "a.txt");
    const QString second = SaveConfig(b, "b.txt");

    const CliRun same = Cli({"diff", first, first, "--json"});
    EXPECT_EQ(same.exitCode, 0) << same.err.constData();
    EXPECT_EQ(Check(same.out, "diff.schema.json", {"same"}), QList<QByteArray>{"true"});

    const CliRun differ = Cli({"diff", "--json", first, second});
    EXPECT_EQ(differ.exitCode, 1) << differ.err.constData();
    const QList<QByteArray> v = Check(differ.out, "diff.schema.json", {"same", "differences"});
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0], "false");
    EXPECT_TRUE(v[1].contains("\"System\"")) << v[1].constData();

    const CliRun logger = Cli({"diff", second, "--port", m_port, "--json"});
    EXPECT_EQ(logger.exitCode, 1) << logger.err.constData();
    EXPECT_EQ(Check(logger.out, "diff.schema.json", {"second"}), QList<QByteArray>{"\"COM7\""});
}

TEST_F(CliJsonTest, PortsDocumentListsTheSimulatedLogger) {
    const CliRun run = Cli({"ports", "--verbose", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QByteArray> v = Check(run.out, "ports.schema.json", {"ports"});
    ASSERT_EQ(v.size(), 1);
    EXPECT_TRUE(v[0].contains("\"port\": \"COM7\"")) << v[0].constData();
}

TEST_F(CliJsonTest, LiveJsonIsOneObjectPerRowKeyedByTheCaptions) {
    LoggerConfig cfg = LiveOutputs(QStringLiteral("Default"));
    // Two outputs with the same alias must not hide each other.
    cfg.Outputs[1].Alias = cfg.Outputs[0].Alias;
    StartLiveRows(cfg, 300);
    const QString config = SaveConfig(cfg, "live.txt");
    const CliRun run =
        Cli({"live", "--port", m_port, "--config", config, "--seconds", "2", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QByteArray> rows = run.out.trimmed().split('\n');
    ASSERT_GE(rows.size(), 2) << run.out.constData();
    Check(run.out, "live-row.schema.json", {}, true);
    const QByteArray alias = cfg.Outputs[0].Alias.toUtf8();
    EXPECT_TRUE(rows[0].contains("\"" + alias + "\":")) << rows[0].constData();
    EXPECT_TRUE(rows[0].contains("\"" + alias + " #2\":")) << rows[0].constData();
}

// A value --get printed (JSON) as Qt reads it, after Python checked it.
QJsonValue Value(const QByteArray& json) {
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

TEST_F(CliJsonTest, FindDocumentsNameTheBitRateOrWhyThereIsNone) {
    const struct {
        QString port;
        bool found;
    } cases[] = {{m_port, true}, {QStringLiteral("COM99"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        const CliRun run = Cli({"find", "--port", c.port, "--json"});
        EXPECT_EQ(run.exitCode == 0, c.found) << run.err.constData();
        // The message stays on standard error, and the document says it too.
        EXPECT_FALSE(run.err.isEmpty());
        const QList<QByteArray> v =
            Check(run.out, "find.schema.json", {"found", "tried", "result", "message"});
        ASSERT_EQ(v.size(), 4);
        EXPECT_EQ(Value(v[2]).toInt(), run.exitCode);
        EXPECT_TRUE(run.err.contains(Value(v[3]).toString().toUtf8())) << run.err.constData();
        if (c.found) {
            // The first bit rate tried that answered is the one found.
            const QJsonArray tried = Value(v[1]).toArray();
            ASSERT_FALSE(tried.isEmpty());
            EXPECT_EQ(Value(v[0]).toInt(), tried.last().toInt());
        } else {
            EXPECT_EQ(v[0], "null");
        }
    }
}

// A retrieve records the offset it measured; versions recorded through the
// library with readings days apart give the drift, never across a send.
TEST_F(CliJsonTest, HistoryDocumentsCarryTheClockAndItsDrift) {
    const QString repo = m_dir.filePath(QStringLiteral("history"));
    CliRun run = Cli({"retrieve", m_dir.filePath("out.txt"), "--port", m_port, "--history", repo});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const double truth = TrueOffsetS();

    run = Cli({"history", "--history", repo, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QList<QByteArray> v = Check(run.out, "history-loggers.schema.json", {"loggers"});
    ASSERT_EQ(v.size(), 1);
    const QJsonArray loggers = Value(v[0]).toArray();
    ASSERT_EQ(loggers.size(), 1);
    EXPECT_EQ(loggers[0]["serial_number"], "12340612");
    EXPECT_EQ(loggers[0]["task"], "retrieve");

    run = Cli({"history", "12340612", "--history", repo, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    v = Check(run.out, "history-versions.schema.json", {"versions", "drift"});
    ASSERT_EQ(v.size(), 2);
    QJsonArray versions = Value(v[0]).toArray();
    ASSERT_EQ(versions.size(), 1);
    const QJsonObject measured = versions[0][QStringLiteral("clock")].toObject();
    EXPECT_LE(std::abs(measured["offset_s"].toDouble() - truth),
              measured["uncertainty_s"].toDouble() + 0.02)
        << v[0].constData();
    EXPECT_EQ(v[1], "null"); // one reading gives no drift

    // Newer versions: readings 2 and 12 days after the retrieve's that
    // gained 20 ppm (1.728 s a day), then a send, then one reading more.
    const QDateTime read = QDateTime::fromString(measured["measured_at"].toString(), Qt::ISODate);
    const double offset = measured["offset_s"].toDouble();
    const QString retrieveId = versions[0][QStringLiteral("id")].toString();
    QStringList ids;
    {
        CStationHistory history(repo);
        LoggerConfig cfg = SimFactoryConfig();
        const auto put = [&](const char* name, int days, const char* task, bool reading) {
            cfg.System.Name = QString::fromLatin1(name);
            const QDateTime when = read.addDays(days);
            HistoryRecord r{"12340612",
                            EncodeConfigScript(cfg).bytes,
                            when,
                            QStringLiteral("%1 from COM3").arg(task),
                            {{"Task", task}}};
            if (reading)
                r.trailers.emplace_back("Logger-Clock",
                                        ClockOffsetRecord({true, offset + days * 1.728, 0.05,
                                                           when.toMSecsSinceEpoch(), true}));
            const RecordResult result = history.Record(r, {"Tess Tech", "tess@example.org"});
            ASSERT_EQ(result.status, RecordStatus::Committed) << qPrintable(result.error);
            ids << result.commitId;
        };
        put("Hut 2", 2, "retrieve", true);
        put("Hut 3", 12, "retrieve", true);
        put("Hut 4", 13, "send", false);
        put("Hut 5", 14, "retrieve", true);
    }
    run = Cli({"history", "12340612", "--history", repo, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    v = Check(run.out, "history-versions.schema.json", {"versions", "drift"});
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(Value(v[0]).toArray().size(), 5);
    // Only the reading after the send is newer than it: no drift yet.
    EXPECT_EQ(v[1], "null");

    struct DiffCase {
        QString first, second;
        bool drift;
        const char* note;
    } const diffs[] = {
        {retrieveId.left(8), ids[1], true, ""},
        {ids[1], ids[0], true, ""},
        {ids[0], ids[3], false, "The send of"},
        {ids[1], QString(), false, "The send of"}, // the newest by default
        {ids[1], ids[2], false, "measured the logger's clock"},
        {ids[0], QStringLiteral("HEAD~4"), true, ""}, // the retrieve, named as git names it
    };
    for (const DiffCase& c : diffs) {
        SCOPED_TRACE((c.first + " " + c.second).toStdString());
        QStringList args{"history", "12340612", "--diff", c.first};
        if (!c.second.isEmpty())
            args << c.second;
        run = Cli(args + QStringList{"--history", repo, "--json"});
        EXPECT_EQ(run.exitCode, 1) << run.err.constData(); // the Name differs
        v = Check(run.out, "history-diff.schema.json", {"drift", "drift_note", "differences"});
        ASSERT_EQ(v.size(), 3);
        EXPECT_TRUE(v[2].contains("\"Name\"")) << v[2].constData();
        if (c.drift) {
            const QJsonObject drift = Value(v[0]).toObject();
            EXPECT_NEAR(drift["s_per_day"].toDouble(), 1.728, 0.01) << v[0].constData();
            EXPECT_EQ(v[1], "null");
        } else {
            EXPECT_EQ(v[0], "null");
            EXPECT_TRUE(Value(v[1]).toString().contains(QLatin1String(c.note))) << v[1].constData();
        }
    }

    // The file as it is stored, CR LF and all.
    run = Cli({"history", "12340612", "--show", ids[0].left(8), "--history", repo, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    v = Check(run.out, "history-file.schema.json", {"id", "file"});
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(Value(v[0]).toString(), ids[0]);
    QProcess git;
    git.start("git", {"-C", repo, "show", ids[0] + ":loggers/12340612/config.txt"});
    ASSERT_TRUE(git.waitForFinished(60000));
    EXPECT_EQ(Value(v[1]).toString().toLatin1(), git.readAllStandardOutput());

    // Failures keep their exit status and print no document.
    run = Cli({"history", "12340612", "--show", "nosuch", "--history", repo, "--json"});
    EXPECT_EQ(run.exitCode, 66);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    EXPECT_EQ(Cli({"history", "sync", "--history", repo, "--json"}).exitCode, 64);
}

} // namespace
