// What the live task and the live table spend per row: splitting a received
// stream into lines, reading a line into cells, and adding batches of rows on
// top of a table that already holds many. A logger gives at most about 5 kB
// a second to the task, so each of these has a wide margin; the benchmarks
// show how wide, and that adding on top does not grow with the table.
#include "liverows.h"
#include "livetablemodel.h"
#include "plotdecimation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include <unistd.h>

using namespace corvina;

namespace {

// A row as a logger with `values` output columns writes it.
QString RowLine(int sample, int values) {
    QString line = QStringLiteral("12.03.2019 10:%1:%2")
                       .arg(sample / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(sample % 60, 2, 10, QLatin1Char('0'));
    for (int k = 0; k < values; ++k)
        line += QStringLiteral(" %1").arg(10.0 * (k + 1) + (sample % 100) * 0.01, 0, 'f', 2);
    return line;
}

QByteArray Stream(int rows, int values) {
    QByteArray bytes;
    for (int r = 0; r < rows; ++r)
        bytes += RowLine(r, values).toLatin1() + "\r\n";
    return bytes;
}

// 10,000 rows in reads of 512 bytes, split and parsed as the task does.
void BM_SplitAndParse(benchmark::State& state) {
    const int values = static_cast<int>(state.range(0));
    const QByteArray stream = Stream(10000, values);
    for (auto _ : state) {
        CLiveLineSplitter splitter;
        int rows = 0;
        for (qsizetype at = 0; at < stream.size(); at += 512) {
            const QString text = LiveTextFromBytes(
                QByteArrayView(stream).sliced(at, qMin<qsizetype>(512, stream.size() - at)));
            for (const LiveLine& line : splitter.Append(text))
                rows += ParseLiveRow(line.Text, ' ', values).has_value();
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_SplitAndParse)->Arg(3)->Arg(128)->Unit(benchmark::kMillisecond);

// Batches of 10 rows (what 150 ms bring at most) added on top of a table that
// already holds `held` rows.
void BM_InsertBatchOnTop(benchmark::State& state) {
    const int held = static_cast<int>(state.range(0));
    constexpr int kValues = 16;
    QStringList columns;
    for (int k = 0; k < kValues; ++k)
        columns << QStringLiteral("O%1").arg(k + 1);
    QList<LiveRow> batch;
    for (int r = 0; r < 10; ++r)
        batch << *ParseLiveRow(RowLine(r, kValues), ' ', kValues);
    CLiveTableModel model;
    model.SetDataColumns(columns);
    for (int n = 0; n < held; n += 10)
        model.InsertRowsOnTop(batch);
    for (auto _ : state)
        model.InsertRowsOnTop(batch);
    state.SetItemsProcessed(state.iterations() * batch.size());
    benchmark::DoNotOptimize(model.Cell(0, 2));
}
BENCHMARK(BM_InsertBatchOnTop)->Arg(0)->Arg(10000)->Arg(100000);

// 10,000 rows added in batches of 10, then every cell read once.
void BM_FillAndReadTenThousandRows(benchmark::State& state) {
    constexpr int kValues = 16;
    QStringList columns;
    for (int k = 0; k < kValues; ++k)
        columns << QStringLiteral("O%1").arg(k + 1);
    QList<LiveRow> batch;
    for (int r = 0; r < 10; ++r)
        batch << *ParseLiveRow(RowLine(r, kValues), ' ', kValues);
    for (auto _ : state) {
        CLiveTableModel model;
        model.SetDataColumns(columns);
        for (int n = 0; n < 10000; n += 10)
            model.InsertRowsOnTop(batch);
        qsizetype chars = 0;
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                chars += model.Cell(r, c).size();
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FillAndReadTenThousandRows)->Unit(benchmark::kMillisecond);

double ResidentMb() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Eleven days of a logger writing one row of 130 columns a second:
// 1,000,000 rows in batches of 10 through the live table, which keeps its
// newest 100,000. Reports the
// process's resident memory afterwards (rss_mb) and the time per batch over
// the first and the last 1,000 batches: flat when dropping the oldest costs
// no more than adding.
void BM_MillionRowsOf130Columns(benchmark::State& state) {
    constexpr int kValues = 128;
    constexpr int kRows = 1000000;
    constexpr int kBatch = 10;
    constexpr int kBatches = kRows / kBatch;
    constexpr int kSample = 1000;
    QStringList columns;
    for (int k = 0; k < kValues; ++k)
        columns << QStringLiteral("O%1").arg(k + 1);
    // 100 different batches, used in turn: the rows vary as a logger's do.
    std::vector<QList<LiveRow>> batches(100);
    for (int b = 0; b < 100; ++b)
        for (int r = 0; r < kBatch; ++r)
            batches[b] << *ParseLiveRow(RowLine(b * kBatch + r, kValues), ' ', kValues);
    double firstUs = 0;
    double lastUs = 0;
    for (auto _ : state) {
        CLiveTableModel model;
        model.SetDataColumns(columns);
        firstUs = lastUs = 0;
        for (int n = 0; n < kBatches; ++n) {
            const auto start = std::chrono::steady_clock::now();
            model.InsertRowsOnTop(batches[n % 100]);
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count();
            if (n < kSample)
                firstUs += us;
            else if (n >= kBatches - kSample)
                lastUs += us;
        }
        benchmark::DoNotOptimize(model.Cell(0, 2));
        state.counters["rows_held"] = double(model.rowCount());
        state.counters["store_mb"] = double(model.Store().MemoryBytes()) / (1024.0 * 1024.0);
        state.counters["rss_mb"] = ResidentMb();
    }
    state.counters["first_batch_us"] = firstUs / kSample;
    state.counters["last_batch_us"] = lastUs / kSample;
    state.SetItemsProcessed(state.iterations() * kRows);
}
// The live plot's points for a plot 1,000 pixels wide: a thousand rows and a
// million give the same bounded number of points to draw (points_out), so
// drawing costs the same; only this linear pass grows with the rows.
void BM_DecimateForThePlot(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<QPointF> points;
    points.reserve(n);
    for (size_t k = 0; k < n; ++k)
        points.emplace_back(double(k) * 1000.0,
                            20.0 + std::sin(double(k) / 500.0) + (k % 7) * 0.01);
    qsizetype out = 0;
    for (auto _ : state) {
        const QList<QPointF> drawn = DecimateMinMax(points, 1000);
        out = drawn.size();
        benchmark::DoNotOptimize(drawn.constData());
    }
    state.counters["points_out"] = double(out);
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_DecimateForThePlot)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_MillionRowsOf130Columns)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
