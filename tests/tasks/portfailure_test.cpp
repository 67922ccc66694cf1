// The messages of port failures: the cause named where the system tells it.
#include "portfailure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

using namespace corvina;

namespace {

// One row per cause: `error` is the errno handed to CSerialException, `holder` (when set) makes
// the test build a process that holds the device, and each entry of `expected` may contain DEVICE
// and GROUP, which are replaced by the temporary device path and by FileGroup() before matching.
struct FailureCase {
    const char* name;
    uint32_t error;
    const char* holder;                // command name of the process holding the device, or null
    std::vector<const char*> expected; // parts of the message, in order
};

// The group the message names for a file this process made: its own group,
// or for root's group the usual group of serial devices.
QString FileGroup() {
    // Effective group 0 maps to the serial group name rather than root's own group, and the same
    // name is the fallback when getgrgid finds no entry for the group.
    if (getegid() == 0)
        return QStringLiteral("dialout");
    const group* g = getgrgid(getegid());
    return g ? QString::fromLocal8Bit(g->gr_name) : QStringLiteral("dialout");
}

class PortFailureMessageTest : public testing::TestWithParam<FailureCase> {};

// Builds a private process table so the holder lookup never touches the real one: process 812 gets
// a comm file with the holder's name and an fd/4 symlink to the device, and dir/proc is passed to
// PortFailureMessage as its process root.
TEST_P(PortFailureMessageTest, NamesTheCause) {
    const FailureCase& c = GetParam();
    QTemporaryDir dir;
    const QString device = dir.filePath("ttyACM0");
    // Only the path has to exist for the lookup and the message; the open result is not checked.
    QFile(device).open(QIODevice::WriteOnly);
    if (c.holder) {
        QDir().mkpath(dir.filePath("proc/812/fd"));
        QFile comm(dir.filePath("proc/812/comm"));
        ASSERT_TRUE(comm.open(QIODevice::WriteOnly));
        comm.write(QByteArray(c.holder) + "\n");
        comm.close();
        ASSERT_EQ(symlink(QFile::encodeName(device).constData(),
                          QFile::encodeName(dir.filePath("proc/812/fd/4")).constData()),
                  0);
    }
    const QString message =
        PortFailureMessage(CSerialException(c.error, device), dir.filePath("proc"));
    // Each part is searched from the end of the previous match, so the parts must appear in the
    // order listed: a rules-file hint placed before the "is open in" line would fail.
    qsizetype from = 0;
    for (const char* part : c.expected) {
        const QString text =
            QString::fromUtf8(part).replace("DEVICE", device).replace("GROUP", FileGroup());
        const qsizetype at = message.indexOf(text, from);
        EXPECT_GE(at, 0) << "missing \"" << text.toStdString() << "\" in:\n"
                         << message.toStdString();
        // On a miss `from` stays put, so the remaining parts are still checked and each missing
        // one is reported on its own.
        from = at < 0 ? from : at + text.size();
    }
}

// EACCES names the group, and EBUSY with a holder names its command and process 812, with extra
// advice for two of the holders. EBUSY without a visible holder gives only the first line, and EIO
// and ENOENT share the generic communication message.
const FailureCase kCases[] = {
    {"NoPermission",
     EACCES,
     nullptr,
     {"No permission to open DEVICE. Add your user to the group 'GROUP' (sudo adduser $USER "
      "GROUP) and log in again."}},
    {"HeldByModemManager",
     EBUSY,
     "ModemManager",
     {"COM port used by another application\nDEVICE is open in ModemManager (process 812).\n",
      "60-corvinasetup.rules", "sudo systemctl stop ModemManager"}},
    {"HeldByBrltty",
     EBUSY,
     "brltty",
     {"COM port used by another application\nDEVICE is open in brltty (process 812).\n",
      "sudo apt-get remove brltty"}},
    {"HeldByATerminalProgram",
     EBUSY,
     "minicom",
     {"COM port used by another application\nDEVICE is open in minicom (process 812)."}},
    {"HeldByNobodyVisible", EBUSY, nullptr, {"COM port used by another application"}},
    {"Unplugged", EIO, nullptr, {"Communication Error. Check PC baud rate setting, please."}},
    {"NoDevice", ENOENT, nullptr, {"Communication Error. Check PC baud rate setting, please."}},
};

INSTANTIATE_TEST_SUITE_P(Causes, PortFailureMessageTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a process root: ENXIO joins EIO and ENOENT on the generic text, and EBUSY with no device
// path yields just the first line.
TEST(PortFailureMessage, OtherCausesKeepTheirMessageAlone) {
    for (uint32_t error : {EIO, ENOENT, ENXIO})
        EXPECT_EQ(PortFailureMessage(CSerialException(error, "/dev/ttyUSB0")),
                  "Communication Error. Check PC baud rate setting, please.");
    EXPECT_EQ(PortFailureMessage(CSerialException(EBUSY)), "COM port used by another application");
}

} // namespace
