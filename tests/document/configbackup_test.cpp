#include "configbackup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvina {
namespace {

struct FolderCase {
    const char* serialNumber;
    const char* folder;
};

class BackupFolderTest : public testing::TestWithParam<FolderCase> {};

TEST_P(BackupFolderTest, NeverLeavesTheBackupRoot) {
    EXPECT_EQ(BackupFolderName(QString::fromUtf8(GetParam().serialNumber)),
              QString::fromUtf8(GetParam().folder));
}

INSTANTIATE_TEST_SUITE_P(SerialNumbers, BackupFolderTest,
                         testing::Values(FolderCase{"12340612", "12340612"},
                                         FolderCase{"A-1_b.2", "A-1_b.2"},
                                         FolderCase{"", "unknown"}, FolderCase{".", "unknown"},
                                         FolderCase{"..", "unknown"},
                                         FolderCase{"../etc", ".._etc"},
                                         FolderCase{"SN 12/34\\5", "SN_12_34_5"},
                                         FolderCase{"Gr\xc3\xbc\xc3\x9f", "Gr__"}));

TEST(BackupTest, PathCarriesTheStartTimeAndTheReason) {
    const QDateTime at(QDate(2024, 3, 5), QTime(9, 5, 7));
    EXPECT_EQ(BackupFilePath("/b", "123", at, BackupReason::BeforeSend),
              "/b/123/20240305-090507-before-send.txt");
    EXPECT_EQ(BackupFilePath("/b", "", at, BackupReason::BeforeReset),
              "/b/unknown/20240305-090507-before-reset.txt");
}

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
    EXPECT_TRUE(bytes.startsWith("EWS 0\r\nSaveConfig\r\nName Hut 4\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 172);
}

TEST(BackupTest, AFolderThatCannotBeMadeIsReported) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("root"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LoggerConfig cfg;
    QString error;
    EXPECT_FALSE(WriteBackup(cfg, dir.filePath("root/123/x-before-send.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace corvina
