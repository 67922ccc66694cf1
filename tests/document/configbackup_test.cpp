/*
 * Checks the backup copies of a logger configuration. It covers how a serial number becomes a
 * folder name, how a copy's path is built from the time and the reason, how WriteBackup writes a
 * copy, and how PruneBackups or WriteBackup's keep count trims the folder. Folder names are
 * checked alone through a parameterized table. The BackupFolder fixture writes successive copies
 * for one serial number into a temporary folder and lists what is left. File permissions and a
 * folder that cannot be created are checked last.
 */
#include "configbackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace corvina {
namespace {

struct FolderCase {
    const char* serialNumber;
    const char* folder;
};

class BackupFolderTest : public testing::TestWithParam<FolderCase> {};

// Dots standing as a whole name, '/', '\\', ':', the space and each byte of a non-ASCII UTF-8
// character become %XX, and '%' itself becomes %25, so 'AB%2F0612' and 'AB/0612' give different
// folders. Dots inside a longer name stay, as in '..%2Fetc', and an empty serial number gives
// 'unknown'.
TEST_P(BackupFolderTest, NeverLeavesTheBackupRoot) {
    EXPECT_EQ(BackupFolderName(QString::fromUtf8(GetParam().serialNumber)),
              QString::fromUtf8(GetParam().folder));
}

INSTANTIATE_TEST_SUITE_P(
    SerialNumbers, BackupFolderTest,
    testing::Values(FolderCase{"12340612", "12340612"}, FolderCase{"A-1_b.2", "A-1_b.2"},
                    FolderCase{"", "unknown"}, FolderCase{".", "%2E"}, FolderCase{"..", "%2E%2E"},
                    FolderCase{"../etc", "..%2Fetc"}, FolderCase{"SN 12/34\\5", "SN%2012%2F34%5C5"},
                    FolderCase{"Gr\xc3\xbc\xc3\x9f", "Gr%C3%BC%C3%9F"},
                    // Serial numbers that differ only where a
                    // name cannot hold them stay apart.
                    FolderCase{"AB/0612", "AB%2F0612"}, FolderCase{"AB:0612", "AB%3A0612"},
                    FolderCase{"AB_0612", "AB_0612"}, FolderCase{"AB%2F0612", "AB%252F0612"}));

// The file name is the start time as yyyyMMdd-hhmmss, then the reason and .txt, inside the serial
// number's folder.
TEST(BackupTest, PathCarriesTheStartTimeAndTheReason) {
    const QDateTime at(QDate(2024, 3, 5), QTime(9, 5, 7));
    EXPECT_EQ(BackupFilePath("/b", "123", at, BackupReason::BeforeSend),
              "/b/123/20240305-090507-before-send.txt");
    EXPECT_EQ(BackupFilePath("/b", "", at, BackupReason::BeforeReset),
              "/b/unknown/20240305-090507-before-reset.txt");
}

// Five copies are written one second apart. Pruning to 3 then keeps the three newest, seconds 02
// to 04, and leaves notes.txt, which is no copy, alone.
TEST(BackupTest, WritesASavedFileAndKeepsTheNewest) {
    QTemporaryDir dir;
    LoggerConfig cfg;
    ResetToDefaults(cfg);
    cfg.System.Name = QStringLiteral("Hut 4");
    const QString folder = dir.filePath("12340612");
    for (int second = 0; second < 5; ++second) {
        const QDateTime at(QDate(2024, 3, 5), QTime(9, 5, second));
        QString error;
        ASSERT_TRUE(WriteBackup(
            cfg, BackupFilePath(dir.path(), "12340612", at, BackupReason::BeforeSend), &error))
            << qPrintable(error);
    }
    QFile other(QDir(folder).filePath("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    PruneBackups(folder, 3);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{"20240305-090502-before-send.txt", "20240305-090503-before-send.txt",
                           "20240305-090504-before-send.txt", "notes.txt"}));
    QFile copy(QDir(folder).filePath("20240305-090504-before-send.txt"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QByteArray bytes = copy.readAll();
    // A copy is a full saved file: it begins like the default file with the name set, and it has
    // 172 CRLF lines.
    EXPECT_TRUE(bytes.startsWith("EWS 0\r\nSaveConfig\r\nName Hut 4\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 172);
}

// A fixture of copies written one after the other into one logger's folder.
class BackupFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ResetToDefaults(cfg_);
    }
    // Writes a copy as if the PC's clock said hh:mm:ss; the name written.
    QString WriteAt(int h, int m, int s, int keep = kBackupsKeptPerLogger) {
        const QDateTime at(QDate(2024, 3, 5), QTime(h, m, s));
        QString error;
        QString written;
        EXPECT_TRUE(
            WriteBackup(cfg_, BackupFilePath(dir_.path(), "12340612", at, BackupReason::BeforeSend),
                        &error, &written, keep))
            << qPrintable(error);
        return QFileInfo(written).fileName();
    }
    QStringList Copies() const {
        // The files of the logger's folder, sorted by name.
        return QDir(dir_.filePath("12340612")).entryList(QDir::Files, QDir::Name);
    }
    QTemporaryDir dir_;
    LoggerConfig cfg_;
};

TEST_F(BackupFolder, TwoCopiesInOneSecondAreBothKept) {
    cfg_.System.Name = QStringLiteral("first");
    EXPECT_EQ(WriteAt(9, 5, 7), "20240305-090507-before-send.txt");
    cfg_.System.Name = QStringLiteral("second");
    // A second copy in the same second gets -2 and a third gets -3, and the first is not
    // overwritten.
    EXPECT_EQ(WriteAt(9, 5, 7), "20240305-090507-before-send-2.txt");
    EXPECT_EQ(WriteAt(9, 5, 7), "20240305-090507-before-send-3.txt");
    QFile first(QDir(dir_.filePath("12340612")).filePath("20240305-090507-before-send.txt"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_TRUE(first.readAll().contains("\r\nName first\r\n"));
}

// Pruning follows the order in which copies were written, not their names.
TEST_F(BackupFolder, PruningKeepsTheNewestWrittenEvenWithTheClockSetBack) {
    WriteAt(9, 5, 1, 3);
    WriteAt(9, 5, 2, 3);
    WriteAt(9, 5, 3, 3);
    // The clock was set back an hour: the newest copy has the oldest name.
    EXPECT_EQ(WriteAt(8, 5, 0, 3), "20240305-080500-before-send.txt");
    // Four copies with keep 3: the first one written, 09:05:01, is removed, even though 08:05:00
    // sorts first.
    EXPECT_EQ(Copies(),
              (QStringList{"20240305-080500-before-send.txt", "20240305-090502-before-send.txt",
                           "20240305-090503-before-send.txt"}));
    WriteAt(8, 5, 1, 3);
    // The next write removes 09:05:02, the oldest written of the copies left.
    EXPECT_EQ(Copies(),
              (QStringList{"20240305-080500-before-send.txt", "20240305-080501-before-send.txt",
                           "20240305-090503-before-send.txt"}));
}

TEST_F(BackupFolder, CopiesOfAnOlderVersionArePrunedFirst) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("12340612"));
    QFile old(QDir(dir_.filePath("12340612")).filePath("20990101-000000-before-reset.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    WriteAt(9, 5, 1, 2);
    WriteAt(9, 5, 2, 2);
    // The file already in the folder is removed first, even though its name sorts after both new
    // ones.
    EXPECT_EQ(Copies(),
              (QStringList{"20240305-090501-before-send.txt", "20240305-090502-before-send.txt"}));
}

TEST_F(BackupFolder, CopiesAndTheirFoldersAreTheUsersAloneFromTheStart) {
    // A umask of 022 leaves read access open to group and others, so the stricter modes checked
    // below must come from the code itself; the old umask is restored after the write.
    const mode_t before = ::umask(022);
    WriteAt(9, 5, 1);
    ::umask(before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir_.filePath("12340612")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const QString copy = dir_.filePath("12340612/20240305-090501-before-send.txt");
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(BackupTest, AFolderThatCannotBeMadeIsReported) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("root"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LoggerConfig cfg;
    QString error;
    // A regular file named root stands where the folder must be made, so WriteBackup fails and
    // fills error.
    EXPECT_FALSE(WriteBackup(cfg, dir.filePath("root/123/x-before-send.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace corvina
