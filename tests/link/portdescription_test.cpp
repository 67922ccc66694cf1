// Port descriptions read from a made-up system: a sysfs tree with a USB
// serial adapter and a USB modem-class device, udev's by-id links and a /proc
// with a process holding a device.
#include "linktestsupport.h"
#include "portdescription.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace corvina;
using namespace corvina::test;

namespace {

class FakeSystem {
public:
    FakeSystem() {
        // An FTDI adapter: the tty folder sits below the interface of the
        // usb-serial driver's port.
        const QString ftdi = Dir("sys/devices/pci0000:00/0000:00:14.0/usb1/1-2");
        File(ftdi + "/idVendor", "0403\n");
        File(ftdi + "/idProduct", "6001\n");
        File(ftdi + "/manufacturer", "FTDI\n");
        File(ftdi + "/product", "FT232R USB UART\n");
        File(ftdi + "/serial", "A12345\n");
        File(ftdi + "/1-2:1.0/bInterfaceNumber", "00\n");
        Dir(ftdi + "/1-2:1.0/ttyUSB0/tty/ttyUSB0");
        Link("sys/class/tty/ttyUSB0/device", ftdi + "/1-2:1.0/ttyUSB0");
        // A modem-class device without a serial number.
        const QString acm = Dir("sys/devices/pci0000:00/0000:00:14.0/usb1/1-3");
        File(acm + "/idVendor", "2341\n");
        File(acm + "/idProduct", "0043\n");
        File(acm + "/product", "Logger USB\n");
        File(acm + "/1-3:1.2/bInterfaceNumber", "02\n");
        Dir(acm + "/1-3:1.2/tty/ttyACM0");
        Link("sys/class/tty/ttyACM0/device", acm + "/1-3:1.2");

        File("dev/ttyUSB0", "");
        File("dev/ttyACM0", "");
        File("dev/ttyS4", "");
        Dir("dev/serial/by-id");
        Link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0", Path("dev/ttyUSB0"));

        // Process 812 holds the modem device, 900 holds something else.
        File("proc/812/comm", "ModemManager\n");
        Link("proc/812/fd/0", "/dev/null");
        Link("proc/812/fd/7", Path("dev/ttyACM0"));
        File("proc/900/comm", "bash\n");
        Link("proc/900/fd/1", Path("dev/ttyS4"));
        File("proc/version", "Linux\n");

        m_Ports.Link(33, Path("dev/ttyUSB0"));
        m_Ports.Link(65, Path("dev/ttyACM0"));
        m_Ports.Link(5, Path("dev/ttyS4"));
        m_Ports.Link(7, Path("dev/unplugged"));
    }

    SystemRoots Roots() const { return {Path("sys"), Path("dev/serial/by-id"), Path("proc")}; }
    QString Path(const QString& relative) const { return m_Dir.filePath(relative); }

private:
    QString Dir(const QString& relative) const {
        EXPECT_TRUE(QDir().mkpath(Path(relative)));
        return relative;
    }
    void File(const QString& relative, const QByteArray& text) const {
        QDir().mkpath(QFileInfo(Path(relative)).path());
        QFile f(Path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Absolute targets are kept; relative ones are taken inside the tree.
    void Link(const QString& relative, const QString& target) const {
        QDir().mkpath(QFileInfo(Path(relative)).path());
        const QString to = target.startsWith('/') ? target : Path(target);
        ASSERT_EQ(symlink(QFile::encodeName(to).constData(),
                          QFile::encodeName(Path(relative)).constData()),
                  0);
    }

    QTemporaryDir m_Dir;
    PortsDirectoryFixture m_Ports;
};

TEST(PortDescription, NamesTheUsbAdapterBehindAPort) {
    FakeSystem sys;
    const PortDescription usb = DescribePort(33, sys.Roots());
    EXPECT_EQ(usb.Device, sys.Path("dev/ttyUSB0"));
    EXPECT_EQ(usb.ById, sys.Path("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0"));
    EXPECT_EQ(PortDescriptionLine(usb),
              QStringList({"COM33", sys.Path("dev/ttyUSB0"), usb.ById, "0403:6001", "00", "FTDI",
                           "FT232R USB UART", "A12345", ""})
                  .join('\t'));
    EXPECT_TRUE(PortDescriptionText(usb).contains("USB id: 0403:6001\n"))
        << PortDescriptionText(usb).toStdString();
}

TEST(PortDescription, NamesTheProcessThatHoldsTheDevice) {
    FakeSystem sys;
    const PortDescription acm = DescribePort(65, sys.Roots());
    EXPECT_EQ(PortDescriptionLine(acm),
              QStringList({"COM65", sys.Path("dev/ttyACM0"), "", "2341:0043", "02", "",
                           "Logger USB", "", "ModemManager (process 812)"})
                  .join('\t'));
    EXPECT_TRUE(PortDescriptionText(acm).endsWith("Open in: ModemManager (process 812)"));
}

TEST(PortDescription, PortsWithoutUsbOrDeviceSayWhatIsKnown) {
    FakeSystem sys;
    const PortDescription plain = DescribePort(5, sys.Roots());
    EXPECT_EQ(PortDescriptionLine(plain), QStringList({"COM5", sys.Path("dev/ttyS4"), "", "", "",
                                                       "", "", "", "bash (process 900)"})
                                              .join('\t'));
    // The link leads nowhere: its target is named, nothing else.
    const PortDescription unplugged = DescribePort(7, sys.Roots());
    EXPECT_EQ(unplugged.Device, sys.Path("dev/unplugged"));
    EXPECT_TRUE(unplugged.Holders.isEmpty());
    EXPECT_EQ(DescribePort(200, sys.Roots()).Device, "");
}

TEST(PortDescription, ThisProcessIsNoOtherHolder) {
    QTemporaryDir dir;
    const QString device = dir.filePath("ttyUSB9");
    QFile held(device);
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    // The real /proc: this process has the file open, and is left out.
    EXPECT_TRUE(ProcessesHolding(device).isEmpty());
}

} // namespace
