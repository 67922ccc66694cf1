/*
 * Tests CSessionLog. Escape must keep each entry on one line, and MaskSecrets must hide the values
 * of secret keys. Open appends time-stamped command, answer and note lines to a day file and
 * creates the folders it needs with owner-only permissions. Open must report failure, and old day
 * logs must be removed. The parameterised cases call the two static functions directly. The file
 * tests work inside a QTemporaryDir, which is deleted afterwards.
 */
#include "sessionlog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace corvina {
namespace {

// One input byte string and the text Escape must return for it.
struct EscapeCase {
    const char* name;
    QByteArray bytes;
    QByteArray logged;
};

class SessionLogEscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(SessionLogEscapeTest, KeepsEveryEntryOnOneLine) {
    EXPECT_EQ(CSessionLog::Escape(GetParam().bytes), GetParam().logged);
}

// CR and LF become \r and \n, and a backslash is doubled so it cannot be read as the start of an
// escape. The other non-printable bytes (0x00, 0x1b, 0x7f, 0xe9) become \x and two lowercase hex
// digits, while tab becomes \t. The explicit length 5 keeps the leading NUL.
INSTANTIATE_TEST_SUITE_P(Bytes, SessionLogEscapeTest,
                         testing::Values(EscapeCase{"Printable", "Name Hut 4", "Name Hut 4"},
                                         EscapeCase{"LineEnds", "OK\r\n", "OK\\r\\n"},
                                         EscapeCase{"Backslash", "a\\b", "a\\\\b"},
                                         EscapeCase{"ControlAndHigh",
                                                    QByteArray("\x00\x1b\x7f\xe9\t", 5),
                                                    "\\x00\\x1b\\x7f\\xe9\\t"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One line or answer, and the text MaskSecrets must return for it.
struct MaskCase {
    const char* name;
    QByteArray bytes;
    QByteArray logged;
};

class SessionLogMaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(SessionLogMaskTest, NeverWritesPinsOrPasswords) {
    EXPECT_EQ(CSessionLog::MaskSecrets(GetParam().bytes), GetParam().logged);
}

// A secret value is replaced by four asterisks whatever its length, and an empty value stays
// empty. Lines end at CR. Bytes dropped from the key are dropped from the logged line too, and an
// LF inside a line is removed. "PIN" alone and "Passwordx" are not keys. In LineNoiseInTheKey the
// length 16 (5 + 1 + 5 + 1 + 4) keeps the embedded NUL.
INSTANTIATE_TEST_SUITE_P(
    Lines, SessionLogMaskTest,
    testing::Values(MaskCase{"SentPassword", "Password s3cret\r", "Password ****\r"},
                    MaskCase{"EmptyStaysEmpty", "PasswordApn \r", "PasswordApn \r"},
                    MaskCase{"InAnAnswer", "Modem?\r\r\nAPN web\r\nModemPIN 1234\r\nOK\r\n",
                             "Modem?\r\r\nAPN web\r\nModemPIN ****\r\nOK\r\n"},
                    MaskCase{"OtherKeysKept", "UserNameConfig admin\rPasswordConfig x",
                             "UserNameConfig admin\rPasswordConfig ****"},
                    // The reader finds a key anywhere in a line, after dropping
                    // control and 8-bit bytes: so does the masking.
                    MaskCase{"NotAtTheStart", "o 1, A=Password 1\r", "o 1, A=Password ****\r"},
                    MaskCase{"LineNoiseInTheKey",
                             QByteArray("Modem\x00PIN 4\x07"
                                        "711\r",
                                        16),
                             "ModemPIN ****\r"},
                    MaskCase{"HighByteInTheKey", "Pass\xe9word s3cret\r", "Password ****\r"},
                    MaskCase{"LfInsideALine", "Password\nConfig x\r", "PasswordConfig ****\r"},
                    MaskCase{"LastLineWithoutCr", "OK\rPasswordApn web", "OK\rPasswordApn ****"},
                    MaskCase{"NoSecretKey", "PIN 1234\rPasswordx\r", "PIN 1234\rPasswordx\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionLogTest, AppendsTimedLinesAndCreatesItsFolder) {
    QTemporaryDir dir;
    const QString path = SessionLogPath(dir.filePath("logs"), QDate(2024, 3, 5));
    EXPECT_TRUE(path.endsWith("/logs/2024-03-05.log"));
    for (int run = 0; run < 2; ++run) {
        CSessionLog log;
        ASSERT_TRUE(log.Open(path));
        log.Command("Service\r");
        log.Answer("Service\r\r\nService mode started\r\n");
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5); // four lines and the end
    EXPECT_TRUE(lines[0].endsWith(" > Service\\r")) << lines[0].constData();
    EXPECT_TRUE(lines[3].endsWith(" < Service\\r\\r\\nService mode started\\r\\n"));
    // hh:mm:ss.zzz
    EXPECT_EQ(lines[0].indexOf(' '), 12);
    EXPECT_EQ(lines[0][8], '.');
}

// With umask 022, default creation would give 0755 folders and a 0644 file. Seeing 0700 and 0600
// shows that the log sets these modes itself. The inner scope destroys the log before the umask is
// restored and the file is read. In the note, ModemPIN and Password are masked, APN is kept and CR
// is escaped.
TEST(SessionLogTest, NotesAreMaskedAndTheLogIsTheUsersAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state/logs/today.log");
    const mode_t before = ::umask(022);
    {
        CSessionLog log;
        ASSERT_TRUE(log.Open(path));
        log.Note("result 3, unanswered: ModemPIN 4711\rAPN web\rPassword secret");
    }
    ::umask(before);
    const QByteArray text = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(text.endsWith(" result 3, unanswered: ModemPIN ****\\rAPN web\\rPassword ****\n"))
        << text.constData();
    struct stat st {};
    for (const char* folder : {"state", "state/logs"}) {
        ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(folder)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A plain file named "logs" makes the folder impossible to create, so Open fails and fills error.
// Command on a log that never opened must still return.
TEST(SessionLogTest, AnUnwritableLogSaysSo) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("logs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CSessionLog log;
    QString error;
    EXPECT_FALSE(log.Open(dir.filePath("logs/today.log"), &error));
    EXPECT_FALSE(error.isEmpty());
    log.Command("ignored\r"); // harmless on a closed log
}

TEST(SessionLogTest, RemovesDayLogsOlderThanThirtyDays) {
    QTemporaryDir dir;
    const QStringList names = {"2024-02-03.log", "2024-02-04.log", "2024-03-05.log", "notes.log",
                               "2024-01-01.txt"};
    for (const QString& name : names) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    RemoveOldSessionLogs(dir.path(), QDate(2024, 3, 5));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"2024-01-01.txt", "2024-02-04.log", "2024-03-05.log", "notes.log"}));
}

} // namespace
} // namespace corvina
