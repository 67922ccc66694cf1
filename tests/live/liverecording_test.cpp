// What the live view does with its rows besides showing them: the one CSV
// writer, the bounded compact row store under the table, recording to a
// file (and what a failing file does to it), and the notice about rows that
// do not fit the columns.
#include "csvwriter.h"
#include "fulldisk.h"
#include "liveexport.h"
#include "livemismatch.h"
#include "liverecorder.h"
#include "liverowstore.h"
#include "livetablemodel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvina;

namespace {

// Builds test row n. Its time is 10:MM:SS taken from n (n = 75 gives 10:01:15), and value k is
// n*100+k, so Row(3, 2) holds 300 and 301. FieldCount equals the number of values.
LiveRow Row(int n, int values) {
    LiveRow row;
    row.Date = QStringLiteral("12.03.2019");
    row.Time = QStringLiteral("10:%1:%2")
                   .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(n % 60, 2, 10, QLatin1Char('0'));
    for (int k = 0; k < values; ++k)
        row.Values << QString::number(n * 100 + k);
    row.FieldCount = values;
    return row;
}

// Returns the file's bytes, or an empty array if the file cannot be opened, so a missing file
// shows up as a content mismatch.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A field is quoted only when it holds its own separator, a quote, or a CR or LF, and inner quotes
// are doubled. A comma is therefore quoted only in the file form and a tab only in the
// tab-separated form; blanks and a leading = pass unchanged.
TEST(CsvWriter, QuotesOnlyWhatMustBeQuoted) {
    const struct {
        QString field;
        QString file; // comma-separated
        QString tab;  // tab-separated
    } cases[] = {
        {"21.4", "21.4", "21.4"},
        {"", "", ""},
        {"a,b", "\"a,b\"", "a,b"},
        {"a\tb", "a\tb", "\"a\tb\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\"", "\"two\r\nlines\""},
        {"lf\nonly", "\"lf\nonly\"", "\"lf\nonly\""},
        {" blanks kept ", " blanks kept ", " blanks kept "},
        {"=1+1", "=1+1", "=1+1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCsvWriter::File().Field(c.field), c.file) << qPrintable(c.field);
        EXPECT_EQ(CCsvWriter::TabSeparated().Field(c.field), c.tab) << qPrintable(c.field);
    }
    // A file line ends with CR LF and a tab-separated line with LF alone. An empty last field
    // still leaves its separator, which gives the trailing comma.
    EXPECT_EQ(CCsvWriter::File().Line({"Date", "Time", "T,1", ""}),
              QStringLiteral("Date,Time,\"T,1\",\r\n"));
    EXPECT_EQ(CCsvWriter::TabSeparated().Line({"a", "b"}), QStringLiteral("a\tb\n"));
    // Utf8Line encodes as UTF-8, so the degree sign becomes the two bytes C2 B0.
    EXPECT_EQ(CCsvWriter::File().Utf8Line({"\u00b0C"}), QByteArray("\xc2\xb0"
                                                                   "C\r\n"));
}

TEST(LiveRowStore, KeepsTheNewestRowsAndTheirCellsByteForByte) {
    // The capacity is 5, but Append never drops rows by itself; trimming is left to the caller's
    // DropOldest.
    CLiveRowStore store(5);
    LiveRow special = Row(0, 3);
    special.Values = {"", "21.4\u00b0C", "\u00ff"};
    // The second argument caps how many values are stored. Here all three are kept, the empty one
    // and the non-ASCII ones included.
    store.Append(special, 3);
    // RowCells pads to the width asked for: 6 cells for date, time and three values, with the
    // sixth empty.
    EXPECT_EQ(store.RowCells(0, 6),
              QStringList({"12.03.2019", "10:00:00", "", "21.4\u00b0C", "\u00ff", ""}));
    // CellCount counts date and time plus the stored values: 2 + 3 = 5.
    EXPECT_EQ(store.CellCount(0), 5);
    EXPECT_EQ(store.Cell(0, 3), QStringLiteral("21.4\u00b0C"));
    EXPECT_EQ(store.Cell(0, 5), QString()); // beyond the row
    EXPECT_EQ(store.Cell(1, 0), QString()); // beyond the store
    EXPECT_EQ(store.Cell(-1, 0), QString());

    for (int n = 1; n < 8; ++n)
        store.Append(Row(n, 2), 1); // only one value is kept
    ASSERT_EQ(store.Size(), 8);     // Append alone never drops
    // Dropping Size minus Capacity, 8 - 5 = 3, leaves rows 3 to 7, so row k holds (k + 3) * 100 in
    // column 2.
    store.DropOldest(store.Size() - store.Capacity());
    ASSERT_EQ(store.Size(), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(store.CellCount(k), 3);
        EXPECT_EQ(store.Cell(k, 2), QString::number((k + 3) * 100));
    }
    // Shrinking to 2 drops the 3 oldest rows and returns that count. Rows 6 and 7 remain, so row 0
    // now reads 600.
    EXPECT_EQ(store.SetCapacity(2), 3);
    EXPECT_EQ(store.Cell(0, 2), QStringLiteral("600"));
    // Dropping more rows than are stored just empties the store, and the next Append starts again
    // at index 0.
    store.DropOldest(100);
    EXPECT_TRUE(store.IsEmpty());
    store.Append(Row(9, 1), 1);
    EXPECT_EQ(store.Cell(0, 2), QStringLiteral("900"));
}

TEST(LiveRowStore, MemoryStaysFlatAcrossManyBlocksAndIsOneByteACharacter) {
    CLiveRowStore store(20000);
    const LiveRow row = Row(1, 128);
    // text is the character count of one row plus one per field, date and time included. At one
    // byte a character, this is the row's text size in the store.
    qsizetype text = row.Date.size() + row.Time.size() + 2;
    for (const QString& v : row.Values)
        text += v.size() + 1;
    qsizetype peak = 0;
    // 100000 appends pass through a 20000-row window, with every 1000th row different, so the
    // store must reuse memory as old rows leave.
    for (int n = 0; n < 100000; ++n) {
        store.Append(n % 1000 == 0 ? Row(n, 128) : row, 128);
        if (store.Size() > store.Capacity())
            store.DropOldest(store.Size() - store.Capacity());
        // The peak is taken only after 40000 rows, once the window has filled and turned over, so
        // start-up growth is not counted.
        if (n >= 40000)
            peak = qMax(peak, store.MemoryBytes());
    }
    EXPECT_EQ(store.Size(), 20000);
    // The text itself plus four bytes a row and at most one block of slack.
    EXPECT_LE(peak, 20000 * (text + 8) + 2 * (1 << 20));
    EXPECT_EQ(store.Cell(0, 2), QString::number(80000 * 100)); // oldest kept
    // Cell 129 is the last of the 128 values, after date and time.
    EXPECT_EQ(store.Cell(19999, 129), row.Values[127]);
}

TEST(LiveTableModel, DropsTheOldestAtTheBottomInOneStepPerBatch) {
    CLiveTableModel model;
    model.SetDataColumns({"A"});
    model.SetCapacity(10);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QList<LiveRow> batch;
    for (int n = 0; n < 8; ++n)
        batch << Row(n, 1);
    // InsertRowsOnTop returns how many rows it dropped: 8 rows fit into 10, so none are dropped.
    EXPECT_EQ(model.InsertRowsOnTop(batch), 0);
    batch.clear();
    for (int n = 8; n < 14; ++n)
        batch << Row(n, 1);
    // Six more rows make 14, so the 4 oldest at the bottom leave in a single rowsRemoved signal,
    // and each batch gave one rowsInserted signal.
    EXPECT_EQ(model.InsertRowsOnTop(batch), 4);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 4); // the four bottom rows 4..7 of 8
    EXPECT_EQ(removed[0][2].toInt(), 7);
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.Cell(0, 2), QStringLiteral("1300")); // newest on top
    EXPECT_EQ(model.Cell(9, 2), QStringLiteral("400"));

    // A batch larger than the table keeps its newest rows only.
    batch.clear();
    // These 25 rows exceed the capacity of 10, so only rows 35 to 44 remain, with 44 on top.
    for (int n = 20; n < 45; ++n)
        batch << Row(n, 1);
    model.InsertRowsOnTop(batch);
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.Cell(0, 2), QStringLiteral("4400"));
    EXPECT_EQ(model.Cell(9, 2), QStringLiteral("3500"));
    EXPECT_EQ(model.RowCells(0), QStringList({"12.03.2019", "10:00:44", "4400"}));

    // Lowering the capacity to 3 cuts from the bottom and keeps rows 44, 43 and 42.
    model.SetCapacity(3);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.Cell(2, 2), QStringLiteral("4200"));
}

// Each test writes inside its own temporary directory, which is removed when the fixture ends.
class LiveRecorderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

TEST_F(LiveRecorderTest, HeaderAndEveryRowWithItsReceptionTime) {
    CLiveRecorder rec;
    // The header holds the given names plus a Received column, and a name with a comma is quoted
    // like any other field.
    ASSERT_TRUE(rec.Start(Path("rows.csv"), {"Date", "Time", "Temp", "Hum,%"}))
        << qPrintable(rec.ErrorText());
    LiveRow short_ = Row(1, 1);
    short_.Received = QDateTime(QDate(2026, 12, 12), QTime(20, 1, 2, 345));
    LiveRow long_ = Row(2, 4);
    long_.Received = short_.Received;
    ASSERT_TRUE(rec.Write({short_, long_}));
    EXPECT_EQ(rec.RowsWritten(), 2);
    // Each row is in the file before the next one comes.
    QList<QByteArray> lines = ReadAll(Path("rows.csv")).split('\n');
    // Splitting at LF leaves an empty piece after the last CR LF, so the header and two rows give
    // four pieces.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Date,Time,Temp,\"Hum,%\",Received\r");
    const QString received = CLiveRecorder::ReceivedText(short_.Received);
    // Received is ISO 8601 with milliseconds and an offset or Z, and it reads back to the same
    // instant.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^2026-12-12T20:01:02\.345([+-]\d\d:\d\d|Z)$)"))
                    .match(received)
                    .hasMatch())
        << qPrintable(received);
    EXPECT_EQ(QDateTime::fromString(received, Qt::ISODateWithMs), short_.Received);
    // The one-value row gets an empty Hum cell and the four-value row is cut to the header's two
    // data columns, so Received always falls in the same column.
    EXPECT_EQ(lines[1], "12.03.2019,10:00:01,100,," + received.toLatin1() + "\r");
    EXPECT_EQ(lines[2], "12.03.2019,10:00:02,200,201," + received.toLatin1() + "\r");
    rec.Stop();
    EXPECT_FALSE(rec.IsRecording());
    // After Stop, Write fails; it does not reopen the file.
    EXPECT_FALSE(rec.Write({short_}));
}

// A device that takes so many bytes and then fails, as a full disk does. What
// it took goes to `written`, which outlives it: the recorder closes and
// deletes its device when a write fails.
class FillingDevice : public QIODevice {
public:
    // The device opens itself so the recorder can write at once. room is the number of bytes it
    // accepts before failing.
    FillingDevice(qint64 room, QByteArray& written) : m_room(room), m_written(written) {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // A write larger than the room left fails as a whole and stores none of its bytes, so the test
    // can count exactly the lines that went through.
    qint64 writeData(const char* data, qint64 len) override {
        if (len > m_room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_room -= len;
        m_written.append(data, len);
        return len;
    }

private:
    qint64 m_room;
    QByteArray& m_written;
};

TEST_F(LiveRecorderTest, AFailedWriteEndsTheRecordingWithTheReason) {
    QByteArray written;
    // 120 bytes hold the header and one row, but not the next batch.
    auto device = std::make_unique<FillingDevice>(120, written);
    CLiveRecorder rec;
    ASSERT_TRUE(rec.Start(std::move(device), QStringLiteral("disk"), {"Date", "Time", "A"}));
    ASSERT_TRUE(rec.Write({Row(1, 1)}));
    // The batch does not fit, so Write fails, the recording ends, and the device's error string
    // becomes ErrorText.
    EXPECT_FALSE(rec.Write({Row(2, 1), Row(3, 1), Row(4, 1)}));
    EXPECT_FALSE(rec.IsRecording());
    EXPECT_EQ(rec.ErrorText(), QStringLiteral("No space left on device"));
    EXPECT_EQ(rec.RowsWritten(), 1);
    // The header and the first row are whole; nothing comes after them.
    EXPECT_EQ(written.count('\n'), 2);
    EXPECT_TRUE(written.startsWith("Date,Time,A,Received\r\n12.03.2019,10:00:01,100,"));
}

TEST_F(LiveRecorderTest, FilesThatCannotBeWrittenAreRefusedWithTheSystemsText) {
    // A file in a missing directory, /dev/full (which fails every write) and a directory must each
    // be refused at Start.
    const QString targets[] = {Path("missing/rows.csv"), QStringLiteral("/dev/full"), m_dir.path()};
    for (const QString& target : targets) {
        CLiveRecorder rec;
        EXPECT_FALSE(rec.Start(target, {"Date", "Time"})) << qPrintable(target);
        EXPECT_FALSE(rec.IsRecording());
        EXPECT_FALSE(rec.ErrorText().isEmpty()) << qPrintable(target);
    }
}

TEST(LiveRowCheck, CountsRowsThatDoNotFitAndNamesTheFirstOnce) {
    // Check returns a notice only for the first row whose value count differs from the table's 6
    // columns.
    CLiveRowCheck check(6);
    EXPECT_FALSE(check.Check(Row(1, 6)));
    const auto notice = check.Check(Row(2, 8));
    ASSERT_TRUE(notice);
    EXPECT_EQ(*notice, QStringLiteral("rows carry 8 values, the table has 6 columns: retrieve "
                                      "the logger's configuration"));
    // Later misfits, with more values or with fewer, are counted without a new notice. The fitting
    // row 5 is not counted, so the total is 3.
    EXPECT_FALSE(check.Check(Row(3, 8)));
    EXPECT_FALSE(check.Check(Row(4, 2)));
    EXPECT_FALSE(check.Check(Row(5, 6)));
    EXPECT_EQ(check.Mismatches(), 3);
    EXPECT_EQ(check.Notice(), *notice);
    // Reset takes the new column count and clears the count. With 8 columns, a row of 6 values is
    // now the misfit and brings a notice again.
    check.Reset(8);
    EXPECT_EQ(check.Mismatches(), 0);
    EXPECT_FALSE(check.Check(Row(6, 8)));
    EXPECT_TRUE(check.Check(Row(7, 6)));
}

// Save Rows As and a recording on a full disk: the old file stays whole and
// the reason is the system's own.
TEST(LiveFilesOnAFullDisk, KeepTheOldFileAndSayWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("disk"));
    const QString disk = dir.filePath("disk");
    CLiveTableModel model;
    model.SetDataColumns({"A"});
    QList<LiveRow> rows;
    for (int n = 0; n < 200; ++n)
        rows << Row(n, 1);
    model.InsertRowsOnTop(rows);
    // old is rows.csv before the run. It is placed on the full disk, and a failed save must leave
    // it intact byte for byte.
    const QByteArray old = "Date,Time,A\r\n12.03.2019,09:00:00,1\r\n";

    // The lambda runs against the full disk and reports through files in dir, which lies outside
    // it. It returns 0 only if both the save and the recording start failed.
    const int status = corvina::test::RunOnFullDisk(disk, {{"rows.csv", old}}, [&] {
        QString saveError;
        const bool saved = SaveLiveRows(model, disk + "/rows.csv", &saveError);
        CLiveRecorder rec;
        const bool recording = rec.Start(disk + "/recording.csv", {"Date", "Time", "A"});
        QFile report(dir.filePath("report"));
        if (!report.open(QIODevice::WriteOnly))
            return 1;
        report.write(saveError.toUtf8() + "\n" + rec.ErrorText().toUtf8() + "\n");
        QFile::copy(disk + "/rows.csv", dir.filePath("after.csv"));
        return saved || recording ? 2 : 0;
    });
    // kNoFullDisk means a full disk could not be set up on this machine, so the test is skipped
    // rather than failed.
    if (status == corvina::test::kNoFullDisk)
        GTEST_SKIP() << "no user and mount namespaces here";
    EXPECT_EQ(status, 0) << "a write on the full disk reported success";
    EXPECT_EQ(ReadAll(dir.filePath("report")),
              "No space left on device\nNo space left on device\n");
    EXPECT_EQ(ReadAll(dir.filePath("after.csv")), old);
}
