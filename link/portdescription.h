// What stands behind a COM port on this machine, told for people: the device
// it opens, the device's stable name, the USB adapter it belongs to and the
// programs that hold it open. Read from the file system only (the ports
// folder, sysfs, /dev/serial/by-id and /proc); nothing is opened or locked,
// so describing a port never disturbs a program that uses it.
#pragma once

#include <QList>
#include <QString>

namespace corvina {

// A process that has a device open.
struct PortProcess {
    qint64 Pid = 0;
    QString Name; // its command name ("ModemManager")
};

struct PortDescription {
    int Port = 0;               // the n of COM<n>
    QString Device;             // the device COM<n> opens, links resolved; empty: none
    QString ById;               // the /dev/serial/by-id name leading to Device, or empty
    QString VendorId;           // USB ids as sysfs writes them ("0403"), or empty
    QString ProductId;          //
    QString Interface;          // the USB interface number ("00"), or empty
    QString Manufacturer;       // as the adapter names itself, or empty
    QString Product;            //
    QString SerialNumber;       //
    QList<PortProcess> Holders; // other processes that have Device open
};

// Where the system's knowledge is read; tests point these at trees of their
// own. An empty Proc leaves the holders out (reading /proc takes longest).
struct SystemRoots {
    QString Sys = QStringLiteral("/sys");
    QString SerialById = QStringLiteral("/dev/serial/by-id");
    QString Proc = QStringLiteral("/proc");
};

// Describes COM<port> through the port map. A port without a device gives a
// description with an empty Device; a link that leads nowhere gives the
// link's target as Device and nothing else.
PortDescription DescribePort(int port, const SystemRoots& roots = {});

// One line, tab-separated, always nine fields: COM name, device, by-id name,
// "vendor:product", interface, manufacturer, product, serial number, and the
// holders as "name (process pid)" joined by ", ". Unknown fields are empty.
QString PortDescriptionLine(const PortDescription& port);

// The same for a tool tip: one "caption: value" line per known field.
QString PortDescriptionText(const PortDescription& port);

// The processes other than this one that have `device` open (compared after
// resolving links), in ascending process id. Processes whose descriptors
// cannot be read (other users' when not root) are not seen.
QList<PortProcess> ProcessesHolding(const QString& device,
                                    const QString& procRoot = QStringLiteral("/proc"));

} // namespace corvina
