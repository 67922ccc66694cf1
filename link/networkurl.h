// Network ports: a COM port whose line is a serial device server on the
// network, named by a URL.
//
//   rfc2217://host:port   Telnet with the COM Port Control option: the line
//                         settings travel to the server's serial port;
//   tcp://host:port       raw bytes at whatever rate the server's port has;
//   socket://host:port    the same as tcp://.
//
// An IPv6 host is written in brackets: rfc2217://[fe80::1]:4001.
#pragma once

#include <QString>

#include <cerrno>
#include <cstdint>
#include <optional>

namespace corvina {

enum class NetworkPortKind { Rfc2217, RawTcp };

struct NetworkPortUrl {
    NetworkPortKind Kind = NetworkPortKind::RawTcp;
    QString Host; // without brackets
    uint16_t Port = 0;

    // "10.0.0.5:4001", "[::1]:4001": how the messages name the server.
    QString Address() const;
    // The URL written back, with the scheme as given (socket:// stays).
    QString Url;
};

// True when text starts like a network URL (one of the three schemes),
// whether or not the rest is well formed.
bool LooksLikeNetworkUrl(const QString& text);

// Parses a URL; nothing (and, when given, a one-line reason in *problem)
// when it is not one of the three kinds with a host and a port 1-65535.
std::optional<NetworkPortUrl> ParseNetworkUrl(const QString& text, QString* problem = nullptr);

// Error codes of a network line beyond the system's errno values. They go
// into CSerialException::m_dwError like any other code.
inline constexpr uint32_t kNetNameNotFound = 0x4e450001;   // the host name does not resolve
inline constexpr uint32_t kNetClosedByServer = 0x4e450002; // the server hung up
inline constexpr uint32_t kNetDeviceOpenFailure =
    0x4e450003;                                          // the server could not open its device
inline constexpr uint32_t kNetWrongUrlKind = 0x4e450004; // Telnet arrived on a tcp:// URL
inline constexpr uint32_t kNetNotAcknowledged =
    0x4e450005;                                       // a line setting was refused or not answered
inline constexpr uint32_t kNetNoComPort = 0x4e450006; // the server refused COM-PORT-OPTION

// The second line of a network port's failure message: what went wrong, in
// words, naming the server. EBUSY is the server's "in use".
QString NetworkFailureCause(uint32_t error, const QString& url);

} // namespace corvina
