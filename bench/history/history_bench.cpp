// Speed of the station history at fleet size: a repository of 500 loggers
// and 20,000 commits (built once per run in a temporary folder, which takes
// a few minutes; CORVINA_BENCH_HISTORY=DIR keeps it in DIR for later runs).
// Targets: recording a job 50 ms, one logger's versions 200 ms, the loggers
// list 500 ms.
#include "configscript.h"
#include "stationhistory.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace corvina;

constexpr int kLoggers = 500;
constexpr int kCommits = 20000;

const HistoryAuthor kAuthor{QStringLiteral("Bench Tech"), QStringLiteral("bench@example.org")};

QString SerialNumber(int logger) {
    return QString::number(12340000 + logger);
}

QByteArray ScriptOf(int logger, int version) {
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    cfg.System.Name = QStringLiteral("Station %1 v%2").arg(logger).arg(version);
    cfg.System.MeasInterval = 10 + version % 50;
    for (int i = 0; i < kOutputChannelsUsed; ++i)
        cfg.Outputs[size_t(i)].Alias = QStringLiteral("Output %1").arg(i);
    return EncodeConfigScript(cfg).bytes;
}

HistoryRecord RecordOf(int logger, int version, const QDateTime& when) {
    HistoryRecord r;
    r.serialNumber = SerialNumber(logger);
    r.script = ScriptOf(logger, version);
    r.when = when;
    r.subject = QStringLiteral("Retrieve from COM7");
    r.trailers = {{QStringLiteral("Task"), QStringLiteral("retrieve")},
                  {QStringLiteral("Port"), QStringLiteral("COM7")},
                  {QStringLiteral("Result"), QStringLiteral("read")},
                  {QStringLiteral("Program"), QStringLiteral("bench")}};
    return r;
}

// The fleet's repository, built on first use.
class Fleet {
public:
    static Fleet& Get() {
        static Fleet fleet;
        return fleet;
    }
    CStationHistory& History() { return *m_History; }
    const QString& Root() const { return m_History->Root(); }
    int next = 0;

private:
    Fleet() {
        const QString kept = qEnvironmentVariable("CORVINA_BENCH_HISTORY");
        const QString root = kept.isEmpty() ? m_Dir.filePath("history") : kept;
        const bool built = !kept.isEmpty() && QDir(root).exists(".git");
        m_History = std::make_unique<CStationHistory>(root);
        QString error;
        if (!m_History->Open(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::abort();
        }
        if (built)
            return;
        std::fprintf(stderr, "building %d commits of %d loggers in %s ...\n", kCommits, kLoggers,
                     qPrintable(root));
        QDateTime when(QDate(2020, 1, 1), QTime(8, 0));
        for (int i = 0; i < kCommits; ++i) {
            // Every logger once, then at random.
            const int logger = i < kLoggers ? i : int((uint32_t(i) * 2654435761u) % kLoggers);
            when = when.addSecs(3600);
            if (m_History->Record(RecordOf(logger, i, when), kAuthor).status !=
                RecordStatus::Committed) {
                std::fprintf(stderr, "commit %d failed\n", i);
                std::abort();
            }
        }
    }
    QTemporaryDir m_Dir;
    std::unique_ptr<CStationHistory> m_History;
};

void BM_RecordJob(benchmark::State& state) {
    Fleet& fleet = Fleet::Get();
    // Versions no earlier run recorded, so that every record is a commit.
    const QDateTime when = QDateTime::currentDateTime();
    const int base = int(when.toSecsSinceEpoch() % 1000000) * 100;
    for (auto _ : state) {
        state.PauseTiming();
        const int n = fleet.next++;
        const HistoryRecord record = RecordOf(n % kLoggers, base + n, when.addSecs(n));
        state.ResumeTiming();
        const RecordResult r = fleet.History().Record(record, kAuthor);
        if (r.status != RecordStatus::Committed) {
            state.SkipWithError(qPrintable(r.error));
            break;
        }
    }
}
BENCHMARK(BM_RecordJob)->Unit(benchmark::kMillisecond)->Iterations(50);

// Each list opens the repository as a command does; the commit list beside
// it is up to date (the recording above keeps it so).
void BM_ListVersions(benchmark::State& state) {
    Fleet& fleet = Fleet::Get();
    fleet.History().Versions(SerialNumber(0), nullptr);
    for (auto _ : state) {
        CStationHistory history(fleet.Root());
        history.Open(nullptr);
        const auto versions = history.Versions(SerialNumber(123), nullptr);
        benchmark::DoNotOptimize(versions->size());
    }
}
BENCHMARK(BM_ListVersions)->Unit(benchmark::kMillisecond);

void BM_ListLoggers(benchmark::State& state) {
    Fleet& fleet = Fleet::Get();
    for (auto _ : state) {
        CStationHistory history(fleet.Root());
        history.Open(nullptr);
        const auto loggers = history.Loggers(nullptr);
        if (!loggers || loggers->size() != size_t(kLoggers))
            state.SkipWithError("not every logger listed");
    }
}
BENCHMARK(BM_ListLoggers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
