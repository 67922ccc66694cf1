// corvinasetup-cli's clock command and its --json documents against the
// simulated logger. Every document is checked against its schema under
// tests/json by a reader independent of ours (Python's json module), which
// also reads back the figures the tests look at.
#include "simanswers.h"
#include "tasktestsupport.h"
#include "tessarsetupdoc.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace corvina;
using namespace corvina::test;

namespace {

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class CliJsonTest : public SimulatedLogger {
protected:
    void SetUp() override {
        SimulatedLogger::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // A clock 93.4 s behind this PC's that gains 20 ppm.
        m_Sim.SetClockOffset(-93.4);
        m_Sim.SetClockDrift(20);
    }

    CliRun Cli(const QStringList& args) const {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(CORVINASETUP_CLI), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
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

    double TrueOffsetS() const {
        const qint64 pc = QDateTime::currentMSecsSinceEpoch();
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

} // namespace
