// What a save refuses so that nothing on disk is lost or misread: values that
// would not read back, files that are not files, inputs without end.
#include "documentfixture.h"
#include "roundtripcheck.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace corvina {
namespace {

// The message is the exact text CheckRoundTrip should give, and the save error must contain it.
struct RoundTripCase {
    const char* name;
    std::function<void(LoggerConfig&)> change;
    const char* message; // empty: the configuration saves
};

class RoundTripTest : public test::DocumentFixture,
                      public testing::WithParamInterface<RoundTripCase> {};

// A known file is written first, so a refused save can be shown to leave it byte for byte.
TEST_P(RoundTripTest, RefusesWhatWouldNotReadBackAndKeepsTheOldFile) {
    Write(Path("kept.txt"), "Name Kept\r\n");
    GetParam().change(cfg_);
    const QString message = QString::fromUtf8(GetParam().message);
    // The check is made both directly and through the save, and the two must agree on whether the
    // configuration is refused.
    const auto problem = CheckRoundTrip(cfg_);
    QString error;
    const bool saved = doc_.OnSaveDocument(Path("kept.txt"), &error);
    if (message.isEmpty()) {
        EXPECT_FALSE(problem) << qPrintable(problem->message);
        EXPECT_TRUE(saved) << qPrintable(error);
        return;
    }
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->message, message);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(error.contains(message)) << qPrintable(error);
    // After a refusal the file on disk still holds exactly its old contents.
    EXPECT_EQ(Read(Path("kept.txt")), "Name Kept\r\n");
}

// "SNOW" starts with SN but has no blank after it, so it passes. "Weir SN 4" contains "SN " and is
// refused.
const RoundTripCase kRoundTrips[] = {
    {"Defaults", [](LoggerConfig&) {}, ""},
    {"PlainName", [](LoggerConfig& c) { c.System.Name = "Weir 4"; }, ""},
    {"KeyWithoutItsBlank", [](LoggerConfig& c) { c.System.Name = "SNOW"; }, ""},
    {"NameHoldingTheSerialNumberKey", [](LoggerConfig& c) { c.System.Name = "Weir SN 4"; },
     "Name: \"Weir SN 4\" would be read as the serial number: a text may not contain \"SN \""},
    {"NameWithAnUmlaut", [](LoggerConfig& c) { c.System.Name = QStringLiteral("Z\u00fcrich"); },
     "Name: \"Z\u00fcrich\" would be read as \"Zrich\": only plain ASCII characters are kept"},
    {"EmailHoldingAPasswordKey", [](LoggerConfig& c) { c.Modem.EmailTo = "a Password b"; },
     "EmailTo: \"a Password b\" would be read as the Password line: a text may not contain "
     "\"Password \""},
};

INSTANTIATE_TEST_SUITE_P(Values, RoundTripTest, testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

class SafeFilesTest : public test::DocumentFixture {};

// A FIFO, a device or a folder named as the file to save is never replaced by
// a regular file.
TEST_F(SafeFilesTest, SaveWritesIntoWhatIsNotARegularFileOrRefuses) {
    // The save fails because no one reads from the FIFO, and afterwards the path must still be a
    // FIFO.
    const QByteArray fifo = QFile::encodeName(Path("fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    QString error;
    EXPECT_FALSE(doc_.OnSaveDocument(Path("fifo"), &error));
    EXPECT_TRUE(error.contains("No such device or address")) << qPrintable(error);
    struct stat st {};
    ASSERT_EQ(::stat(fifo.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // Saving onto a folder's path fails, and the folder stays a folder.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    EXPECT_FALSE(doc_.OnSaveDocument(Path("folder"), &error));
    EXPECT_TRUE(error.contains("Is a directory")) << qPrintable(error);
    EXPECT_TRUE(QFileInfo(Path("folder")).isDir());

    // Device nodes of our own (1,7 is the full device, 1,3 the null device).
    const QByteArray full = QFile::encodeName(Path("full"));
    const QByteArray null = QFile::encodeName(Path("null"));
    // Making device nodes needs privileges; without them the rest of the test is skipped.
    if (::mknod(full.constData(), S_IFCHR | 0600, makedev(1, 7)) != 0 ||
        ::mknod(null.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        GTEST_SKIP() << "device nodes cannot be made here";
    EXPECT_FALSE(doc_.OnSaveDocument(Path("full"), &error));
    EXPECT_TRUE(error.contains("No space left on device")) << qPrintable(error);
    // The null device takes every write, so this save succeeds, and both nodes stay character
    // devices afterwards.
    EXPECT_TRUE(doc_.OnSaveDocument(Path("null"), &error)) << qPrintable(error);
    for (const QByteArray& node : {full, null}) {
        ASSERT_EQ(::stat(node.constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << node.constData();
    }
}

// The save goes through the symlink into the file it names, and the link stays a link. The CR LF
// before "Name New" shows that the name is not the first line of the file.
TEST_F(SafeFilesTest, SaveThroughALinkReplacesTheFileItNames) {
    Write(Path("real.txt"), "Name Old\r\n");
    ASSERT_TRUE(QFile::link(Path("real.txt"), Path("link.txt")));
    cfg_.System.Name = "New";
    ASSERT_TRUE(doc_.OnSaveDocument(Path("link.txt")));
    EXPECT_TRUE(QFileInfo(Path("link.txt")).isSymLink());
    EXPECT_TRUE(Read(Path("real.txt")).contains("\r\nName New\r\n"));
}

// Opening never hangs and never reads without end; the program refuses
// anything but a regular file at once.
TEST_F(SafeFilesTest, OpeningIsBoundedInSizeAndTime) {
    // The file is one byte over 16 MB, just past the size limit.
    const QByteArray fifo = QFile::encodeName(Path("fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    Write(Path("huge.txt"), QByteArray(16 * 1024 * 1024 + 1, 'x'));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    // With regularOnly false, the size, time and directory checks give the error. With it true, a
    // FIFO or device is refused at once for its type.
    const struct {
        QString path;
        bool regularOnly;
        const char* reason;
    } cases[] = {
        {"/dev/zero", false, "larger than 16 MB"},
        {Path("huge.txt"), false, "larger than 16 MB"},
        {Path("fifo"), false, "no data came within"},
        {Path("folder"), false, "Is a directory"},
        {Path("fifo"), true, "not a regular file"},
        {"/dev/zero", true, "not a regular file"},
    };
    cfg_.System.Name = "Kept";
    for (const auto& c : cases) {
        doc_.SetRegularFilesOnly(c.regularOnly);
        QElapsedTimer timer;
        timer.start();
        QString error;
        EXPECT_FALSE(doc_.OnOpenDocument(c.path, &error)) << qPrintable(c.path);
        // Each open, including the FIFO with no writer, must give up within 5 seconds.
        EXPECT_LT(timer.elapsed(), 5000) << qPrintable(c.path);
        EXPECT_TRUE(error.contains(c.reason)) << qPrintable(error);
        // A failed open leaves the model as it was.
        EXPECT_EQ(cfg_.System.Name, "Kept");
    }
}

} // namespace
} // namespace corvina
