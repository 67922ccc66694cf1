/*
 * Tests how a COM number maps to a device path, where the ports directory lies, and how URL
 * entries and command-line port names are handled. Each test creates its entries inside a
 * PortsDirectoryFixture, so nothing leaks into the user's real configuration. The table shows the
 * numbering: 1..32 give /dev/ttyS0..31, 33..64 give ttyUSB0..31, and 65..96 give ttyACM0..31.
 * Other numbers give an empty path, while a COMn entry in the ports directory takes precedence for
 * any n above zero.
 */
#include "linktestsupport.h"
#include "portmap.h"
#include "portprobe.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace corvina;
using namespace corvina::test;

namespace {

// Selects what is placed at COMn before the lookup: nothing, a link to an existing file, or a link
// whose target is missing.
enum class Entry { None, LinkToFile, DanglingLink };

struct MapCase {
    const char* Name;
    int Port;
    Entry PortEntry;
    const char* Expected; // relative to the ports directory when it starts with "COM"
};

void PrintTo(const MapCase& row, std::ostream* os) {
    *os << row.Name;
}

class PortMapTest : public ::testing::TestWithParam<MapCase> {
protected:
    // gtest builds a new fixture object for each row, so each row gets a fresh directory and a
    // freshly set variable.
    PortsDirectoryFixture m_Ports;
};

TEST_P(PortMapTest, FindsTheDevice) {
    const MapCase& row = GetParam();
    switch (row.PortEntry) {
    case Entry::None:
        break;
    case Entry::LinkToFile: {
        // The target lives in the ports directory itself. The expected path is the COMn link, not
        // this target file.
        QFile target(m_Ports.Path() + "/target");
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        ASSERT_TRUE(m_Ports.Link(row.Port, target.fileName()));
        break;
    }
    case Entry::DanglingLink:
        ASSERT_TRUE(m_Ports.Link(row.Port, m_Ports.Path() + "/unplugged"));
        break;
    }
    QString expected = QString::fromLatin1(row.Expected);
    // For example, COM7 becomes <ports dir>/COM7, because the lookup returns the entry path
    // unresolved.
    if (expected.startsWith("COM")) {
        expected = m_Ports.Path() + '/' + expected;
    }
    EXPECT_EQ(PortDevicePath(row.Port), expected);
}

// Boundary rows check both ends of every range. Row 97 falls just past the last range and 255 is
// the highest probed number. Zero and negative numbers give an empty path, and zero ignores even
// an existing link.
INSTANTIATE_TEST_SUITE_P(
    Rules, PortMapTest,
    ::testing::Values(MapCase{"FirstSerial", 1, Entry::None, "/dev/ttyS0"},
                      MapCase{"LastSerial", 32, Entry::None, "/dev/ttyS31"},
                      MapCase{"FirstUsb", 33, Entry::None, "/dev/ttyUSB0"},
                      MapCase{"LastUsb", 64, Entry::None, "/dev/ttyUSB31"},
                      MapCase{"FirstAcm", 65, Entry::None, "/dev/ttyACM0"},
                      MapCase{"LastAcm", 96, Entry::None, "/dev/ttyACM31"},
                      MapCase{"BeyondRanges", 97, Entry::None, ""},
                      MapCase{"HighestProbed", 255, Entry::None, ""},
                      MapCase{"Zero", 0, Entry::None, ""}, MapCase{"Negative", -3, Entry::None, ""},
                      MapCase{"LinkOverridesRange", 7, Entry::LinkToFile, "COM7"},
                      MapCase{"LinkBeyondRanges", 200, Entry::LinkToFile, "COM200"},
                      // An unplugged adapter must not fall back to another device.
                      MapCase{"DanglingLinkStillCounts", 3, Entry::DanglingLink, "COM3"},
                      MapCase{"ZeroIgnoresLinks", 0, Entry::LinkToFile, ""}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.Name); });

// An empty CORVINASETUP_PORTS counts as unset, and the lookup falls back to
// $XDG_CONFIG_HOME/CorvinaSetup/ports. Both the empty case and the unset case are checked. The
// fixture's destructor restores CORVINASETUP_PORTS afterwards.
TEST(PortsDirectoryTest, VariableOrPerUserConfiguration) {
    PortsDirectoryFixture ports;
    EXPECT_EQ(PortsDirectory(), ports.Path());
    EXPECT_EQ(PortLinkPath(12), ports.Path() + "/COM12");

    const QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/corvina-config-home");
    qputenv("CORVINASETUP_PORTS", "");
    EXPECT_EQ(PortsDirectory(), QStringLiteral("/tmp/corvina-config-home/CorvinaSetup/ports"));
    qunsetenv("CORVINASETUP_PORTS");
    EXPECT_EQ(PortLinkPath(7), QStringLiteral("/tmp/corvina-config-home/CorvinaSetup/ports/COM7"));
    // A previous value that was empty is restored as unset.
    if (oldConfigHome.isEmpty()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", oldConfigHome);
    }
}

// A ports-folder entry may be a text file holding a network URL; the probe
// must count it without connecting (a device server takes one client), so
// a URL where nothing listens is still present.
TEST(NetworkPortEntryTest, UrlFileIsTheDeviceAndCountsAsPresent) {
    PortsDirectoryFixture ports;
    // Writes a regular file, not a link, at the COMn path.
    const auto write = [&](int port, const QByteArray& text) {
        QFile file(PortLinkPath(port));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Only the first line is the URL, and the comment line after it is ignored. Port 1 on the
    // loopback address typically has no listener, which shows that presence needs no connection.
    write(120, "rfc2217://127.0.0.1:1\n# the station at the dam\n");
    // Surrounding spaces and the CRLF ending are trimmed before the text is parsed.
    write(121, "  tcp://[::1]:4001\r\n");
    write(122, "not a url\n");
    EXPECT_EQ(PortDevicePath(120), QStringLiteral("rfc2217://127.0.0.1:1"));
    EXPECT_EQ(PortNetworkUrl(120), QStringLiteral("rfc2217://127.0.0.1:1"));
    EXPECT_EQ(PortDevicePath(121), QStringLiteral("tcp://[::1]:4001"));
    // Any other file stays what it was: the entry itself.
    EXPECT_EQ(PortDevicePath(122), PortLinkPath(122));
    EXPECT_TRUE(PortNetworkUrl(122).isEmpty());

    // A zero code means the probe found no error.
    EXPECT_EQ(ProbePortError(120), 0u);
    EXPECT_TRUE(ListPresentPorts().contains(120));
    EXPECT_TRUE(ListPresentPorts().contains(121));
    // A file whose text is not a URL resolves to the entry itself, as for 122 above, yet the port
    // is not listed as present.
    EXPECT_FALSE(ListPresentPorts().contains(122));
}

// A URL argument is given a session port number no lower than kFirstSessionPort, and mid(3) strips
// the "COM" prefix to recover that number. Asking again with the same URL returns the same name.
// Rejected forms: a bare COM, lowercase com, four digits, a URL without a port, and a device path.
TEST(NetworkPortEntryTest, CommandLinePortNames) {
    QString problem;
    EXPECT_EQ(PortNameOfArgument(QStringLiteral("COM7"), &problem), QStringLiteral("COM7"));
    const std::optional<QString> name =
        PortNameOfArgument(QStringLiteral("rfc2217://10.0.0.5:4001"), &problem);
    ASSERT_TRUE(name.has_value());
    const int port = name->mid(3).toInt();
    EXPECT_GE(port, kFirstSessionPort);
    EXPECT_EQ(PortDevicePath(port), QStringLiteral("rfc2217://10.0.0.5:4001"));
    EXPECT_EQ(PortNameOfArgument(QStringLiteral("rfc2217://10.0.0.5:4001"), &problem), name)
        << "the same URL keeps its number";
    for (const char* bad : {"COM", "com3", "COM1234", "rfc2217://10.0.0.5", "/dev/ttyUSB0"}) {
        problem.clear();
        EXPECT_FALSE(PortNameOfArgument(QString::fromLatin1(bad), &problem).has_value()) << bad;
        EXPECT_FALSE(problem.isEmpty()) << bad;
    }
}

} // namespace
