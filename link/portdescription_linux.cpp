// Port descriptions from Linux's sysfs, udev's /dev/serial/by-id links and
// /proc.
#include "portdescription.h"

#include "networkurl.h"
#include "portmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

namespace corvina {

namespace {

// The first line of a small sysfs or proc file, without its line end.
QString ReadLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // readLine stops after at most 4095 bytes, because its limit counts the closing zero.
    // trimmed() drops the line end, and a file that cannot be opened gives the same empty string
    // as an empty one.
    return QString::fromUtf8(file.readLine(4096)).trimmed();
}

// The path with every link resolved; for a link that leads nowhere, where it
// leads.
QString Resolved(const QString& path) {
    const QFileInfo info(path);
    // canonicalFilePath() is empty when the path, or the end of its link chain, does not exist.
    // Then a link yields its own target, one step only, and any other path comes back unchanged.
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    return info.isSymLink() ? info.symLinkTarget() : path;
}

// Walks up from the tty's device folder to the USB device that carries it:
// the interface folder holds bInterfaceNumber, the device folder idVendor.
void ReadUsbIdentity(PortDescription& d, const SystemRoots& roots) {
    const QString ttyName = QFileInfo(d.Device).fileName();
    const QString deviceLink =
        roots.Sys + QStringLiteral("/class/tty/") + ttyName + QStringLiteral("/device");
    // The tty's class/tty/<name>/device entry is a link into the sysfs device tree, and its
    // canonical path is where the climb starts.
    QString dir = QFileInfo(deviceLink).canonicalFilePath();
    const QString top = QFileInfo(roots.Sys).canonicalFilePath();
    // With no sysfs entry for this tty, or no sysfs root, no field is filled in.
    if (dir.isEmpty() || top.isEmpty())
        return;
    // Each round goes one folder up and stops once it leaves the sysfs root. The nearest folder
    // with bInterfaceNumber gives the interface, and the first folder with idVendor gives the five
    // USB fields and ends the climb.
    while (dir.startsWith(top) && dir.size() > top.size()) {
        if (d.Interface.isEmpty() && QFileInfo::exists(dir + QStringLiteral("/bInterfaceNumber")))
            d.Interface = ReadLine(dir + QStringLiteral("/bInterfaceNumber"));
        if (QFileInfo::exists(dir + QStringLiteral("/idVendor"))) {
            d.VendorId = ReadLine(dir + QStringLiteral("/idVendor"));
            d.ProductId = ReadLine(dir + QStringLiteral("/idProduct"));
            d.Manufacturer = ReadLine(dir + QStringLiteral("/manufacturer"));
            d.Product = ReadLine(dir + QStringLiteral("/product"));
            d.SerialNumber = ReadLine(dir + QStringLiteral("/serial"));
            return;
        }
        dir = QFileInfo(dir).path();
    }
}

QString FindById(const QString& device, const QString& byIdRoot) {
    const QDir dir(byIdRoot);
    // QDir::System also lists links whose target is missing or is a device node. Sorting by name
    // means that when several links reach the device, the first one in name order wins.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::System, QDir::Name)) {
        if (Resolved(entry.filePath()) == device)
            return entry.filePath();
    }
    return {};
}

// For example, {sh, 12} and {cat, 40} give "sh (process 12), cat (process 40)"; an empty list
// gives an empty string.
QString HoldersText(const QList<PortProcess>& holders) {
    QStringList parts;
    for (const PortProcess& p : holders)
        parts << QStringLiteral("%1 (process %2)").arg(p.Name).arg(p.Pid);
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Goes through every numeric folder of the proc root and reports a process when any of its fd
// links points at the resolved device. A process whose fd folder cannot be listed adds nothing.
// The result is sorted by pid.
QList<PortProcess> ProcessesHolding(const QString& device, const QString& procRoot) {
    const QString wanted = Resolved(device);
    // This process is skipped, so a port it opened itself never shows as held.
    const qint64 self = qint64(getpid());
    QList<PortProcess> holders;
    const QDir proc(procRoot);
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = name.toLongLong(&isNumber);
        if (!isNumber || pid == self)
            continue;
        const QDir fds(proc.filePath(name) + QStringLiteral("/fd"));
        const QFileInfoList links = fds.entryInfoList(QDir::AllEntries | QDir::System);
        // fd links hold the absolute path of what is open, so they are compared with the resolved
        // device and not with a by-id or ports-folder link.
        const bool holds = std::any_of(links.begin(), links.end(), [&](const QFileInfo& fd) {
            return fd.isSymLink() && fd.symLinkTarget() == wanted;
        });
        if (holds)
            holders.append({pid, ReadLine(proc.filePath(name) + QStringLiteral("/comm"))});
    }
    std::sort(holders.begin(), holders.end(),
              [](const PortProcess& a, const PortProcess& b) { return a.Pid < b.Pid; });
    return holders;
}

// Returns at the first stage that fails. A port with no device path carries only Port, and a
// device that is missing carries only Port and Device.
PortDescription DescribePort(int port, const SystemRoots& roots) {
    PortDescription d;
    d.Port = port;
    const QString path = PortDevicePath(port);
    if (path.isEmpty())
        return d;
    // A network port has no device here: its URL says where it is.
    if (LooksLikeNetworkUrl(path)) {
        d.Device = path;
        return d;
    }
    // Resolving turns a ports-folder or by-id link into the real device node; the sysfs lookup
    // needs that node's file name.
    d.Device = Resolved(path);
    if (!QFileInfo::exists(d.Device))
        return d;
    d.ById = FindById(d.Device, roots.SerialById);
    ReadUsbIdentity(d, roots);
    if (!roots.Proc.isEmpty())
        d.Holders = ProcessesHolding(d.Device, roots.Proc);
    return d;
}

QString PortDescriptionLine(const PortDescription& port) {
    // The USB id is left out only when both halves are empty, so a vendor id alone still gives
    // "vendor:".
    const QString ids = port.VendorId.isEmpty() && port.ProductId.isEmpty()
                            ? QString()
                            : port.VendorId + QLatin1Char(':') + port.ProductId;
    // There are always nine columns separated by tabs; an unknown field stays as an empty column,
    // so each column keeps its position.
    const QStringList fields = {QStringLiteral("COM%1").arg(port.Port),
                                port.Device,
                                port.ById,
                                ids,
                                port.Interface,
                                port.Manufacturer,
                                port.Product,
                                port.SerialNumber,
                                HoldersText(port.Holders)};
    return fields.join(QLatin1Char('\t'));
}

QString PortDescriptionText(const PortDescription& port) {
    QStringList lines;
    auto add = [&lines](const char* caption, const QString& value) {
        if (!value.isEmpty())
            lines << QStringLiteral("%1: %2").arg(QLatin1String(caption), value);
    };
    add("Device", port.Device);
    add("Stable name", port.ById);
    // Unlike PortDescriptionLine, the USB id appears only when the vendor id is set, and add()
    // drops every line whose value is empty.
    if (!port.VendorId.isEmpty())
        add("USB id", port.VendorId + QLatin1Char(':') + port.ProductId);
    add("Interface", port.Interface);
    add("Manufacturer", port.Manufacturer);
    add("Product", port.Product);
    add("Serial number", port.SerialNumber);
    add("Open in", HoldersText(port.Holders));
    return lines.join(QLatin1Char('\n'));
}

} // namespace corvina
