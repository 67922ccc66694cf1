// Which device stands behind a COM port number.
//
// A port number n is looked up first in the ports directory: an entry named
// COM<n> there (normally a symbolic link to a device, such as a USB adapter's
// /dev/serial/by-id/... name) is that port, even while its target is missing,
// so that an unplugged adapter never turns into another device. Without an
// entry the fixed ranges apply: COM1-32 are /dev/ttyS0-31, COM33-64
// /dev/ttyUSB0-31 and COM65-96 /dev/ttyACM0-31; other numbers have no device.
//
// An entry may also be a small text file whose first line is a network URL
// (rfc2217://host:port or tcp://host:port, see networkurl.h): that COM port
// is then a serial device server on the network, and its "device" is the
// URL.
#pragma once

#include <QString>

#include <optional>

namespace corvina {

// $CORVINASETUP_PORTS when set and not empty, otherwise the per-user
// configuration folder's "CorvinaSetup/ports" (~/.config/CorvinaSetup/ports).
// Works before and without a QCoreApplication.
QString PortsDirectory();

// The device to open for COM<port>; empty when the number has none. For a
// network entry, the URL it holds.
QString PortDevicePath(int port);

// The URL a network entry holds; empty for any other port.
QString PortNetworkUrl(int port);

// The first line of a ports-folder entry that is a regular file, trimmed;
// empty for a link or a missing entry.
QString ReadPortEntryUrl(const QString& entryPath);

// Makes a network URL usable as a port number for the rest of this process
// without writing the ports folder (the command-line tool's --port URL).
// Returns the number, from kFirstSessionPort up; the same URL gets the same
// number again.
inline constexpr int kFirstSessionPort = 900;
int AddSessionPort(const QString& url);

// A port as a user names it on the command line: "COM<n>" (1 to 255) as it
// is, a network URL as the COM name AddSessionPort gives it. Nothing,
// and the reason in *problem, for anything else.
std::optional<QString> PortNameOfArgument(const QString& text, QString* problem);

// Where the ports directory's entry for COM<port> lives, whether or not it
// exists.
QString PortLinkPath(int port);

} // namespace corvina
