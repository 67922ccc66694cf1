// The tool's writers on a full file system: the old file stays as it was,
// the tool says why with the system's words and exits with 73.
#include "fulldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using corvina::test::kNoFullDisk;
using corvina::test::RunOnFullDisk;
using corvina::test::RunProgram;

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct FullDiskCase {
    const char* name;
    const char* out;  // the file on the full disk, there before
    QStringList args; // "@" stands for the full disk's folder
};

class CliFullDiskTest : public testing::TestWithParam<FullDiskCase> {};

TEST_P(CliFullDiskTest, KeepsTheOldFileAndExits73WithTheReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("disk"));
    const QString disk = dir.filePath("disk");
    const QString out = QString::fromLatin1(GetParam().out);
    const QByteArray old = "EWS 0\r\nSaveConfig\r\nName the old file\r\n";
    QStringList args;
    for (const QString& a : GetParam().args)
        args << (a.startsWith('@') ? disk + a.mid(1) : a);

    const int status = RunOnFullDisk(disk, {{out, old}}, [&] {
        const int code = RunProgram(QStringLiteral(CORVINASETUP_CLI), args, dir.filePath("stdout"),
                                    dir.filePath("stderr"));
        QFile::copy(disk + '/' + out, dir.filePath("after"));
        QFile listing(dir.filePath("listing"));
        if (listing.open(QIODevice::WriteOnly))
            listing.write(QDir(disk).entryList(QDir::Files | QDir::Hidden).join(' ').toUtf8());
        return code;
    });
    if (status == kNoFullDisk)
        GTEST_SKIP() << "no user and mount namespaces here";
    const QByteArray err = Read(dir.filePath("stderr"));
    EXPECT_EQ(status, 73) << err.constData();
    EXPECT_TRUE(err.contains("No space left on device")) << err.constData();
    EXPECT_EQ(Read(dir.filePath("after")), old);
    // No half-written copy is left behind.
    EXPECT_EQ(Read(dir.filePath("listing")), "filler " + out.toUtf8());
}

const FullDiskCase kWriters[] = {
    {"Convert", "out.txt", {"convert", "/dev/null", "@/out.txt"}},
    {"ReportMarkdown", "out.md", {"report", "/dev/null", "@/out.md"}},
    {"ReportHtml", "out.html", {"report", "/dev/null", "@/out.html"}},
    {"ReportPdf", "out.pdf", {"report", "/dev/null", "@/out.pdf"}},
};

INSTANTIATE_TEST_SUITE_P(Writers, CliFullDiskTest, testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
