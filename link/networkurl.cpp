/*
 * Parses the three URL schemes with a single pattern and formats host:port for messages. It also
 * turns a network line's error code into a sentence that names the server; the text falls back to
 * the raw URL when the URL does not parse.
 */
#include "networkurl.h"

#include <QRegularExpression>

#include <cstring>

namespace corvina {

QString NetworkPortUrl::Address() const {
    // An IPv6 host contains colons, so it is bracketed: host "::1" with port 4001 gives
    // "[::1]:4001".
    const QString host =
        Host.contains(QLatin1Char(':')) ? QLatin1Char('[') + Host + QLatin1Char(']') : Host;
    return host + QLatin1Char(':') + QString::number(Port);
}

bool LooksLikeNetworkUrl(const QString& text) {
    return text.startsWith(QLatin1String("rfc2217://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("socket://"), Qt::CaseInsensitive);
}

std::optional<NetworkPortUrl> ParseNetworkUrl(const QString& text, QString* problem) {
    const auto fail = [&](const QString& why) -> std::optional<NetworkPortUrl> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    const QString url = text.trimmed();
    // Group 1 is the scheme, group 3 a bracketed host, group 4 a plain host without colon, slash,
    // bracket or space, and group 5 one to five digits. One trailing slash is allowed. The pattern
    // is built only once.
    static const QRegularExpression kPattern(
        QStringLiteral(
            R"(^(rfc2217|tcp|socket)://(\[([0-9A-Fa-f:.%a-zA-Z]+)\]|([^:/\[\]\s]+)):(\d{1,5})/?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = kPattern.match(url);
    if (!m.hasMatch()) {
        // Text that does not even begin with a known scheme gets the general hint rather than the
        // one about host and port.
        if (!LooksLikeNetworkUrl(url))
            return fail(QStringLiteral("'%1' is no network port: write rfc2217://HOST:PORT or "
                                       "tcp://HOST:PORT")
                            .arg(url));
        // Repeats the scheme as the user typed it in the example.
        return fail(QStringLiteral("'%1' names no host and port: write %2://HOST:PORT, an IPv6 "
                                   "host in brackets")
                        .arg(url, url.section(QStringLiteral("://"), 0, 0)));
    }
    // Five digits can still fall outside the port range, for example 99999 or 0.
    const int port = m.captured(5).toInt();
    if (port < 1 || port > 65535)
        return fail(QStringLiteral("'%1': the port must be 1 to 65535").arg(url));
    NetworkPortUrl result;
    // tcp and socket both give a raw line.
    result.Kind = m.captured(1).compare(QLatin1String("rfc2217"), Qt::CaseInsensitive) == 0
                      ? NetworkPortKind::Rfc2217
                      : NetworkPortKind::RawTcp;
    // Only one of the two host groups can match; the bracketed one is stored without its brackets.
    result.Host = m.captured(3).isEmpty() ? m.captured(4) : m.captured(3);
    result.Port = uint16_t(port);
    result.Url = url;
    return result;
}

QString NetworkFailureCause(uint32_t error, const QString& url) {
    // An unparseable URL is named as written.
    const std::optional<NetworkPortUrl> parsed = ParseNetworkUrl(url);
    const QString at = parsed ? parsed->Address() : url;
    const QString server = QStringLiteral("The device server at %1").arg(at);
    switch (error) {
    case ECONNREFUSED:
        return QStringLiteral("%1 refused the connection (connection refused): is the server "
                              "running and is this its port?")
            .arg(server);
    case EHOSTUNREACH:
        return QStringLiteral("%1 cannot be reached (host unreachable).").arg(server);
    case ENETUNREACH:
        return QStringLiteral("%1 cannot be reached (no route to the host).").arg(server);
    case ETIMEDOUT:
        return QStringLiteral("%1 did not accept the connection within 10 s (time-out of the "
                              "connection).")
            .arg(server);
    case kNetNameNotFound:
        return QStringLiteral("The host name '%1' was not found (name not found).")
            .arg(parsed ? parsed->Host : url);
    case kNetClosedByServer:
    case ECONNRESET:
    case EPIPE:
        return QStringLiteral("%1 closed the connection.").arg(server);
    case EBUSY:
        return QStringLiteral("%1 says its port is in use by another client.").arg(server);
    case kNetDeviceOpenFailure:
        return QStringLiteral("%1 could not open its serial device (Device open failure).")
            .arg(server);
    case kNetWrongUrlKind:
        return QStringLiteral("%1 speaks Telnet: name it rfc2217://%2 instead of a raw tcp:// "
                              "port (wrong URL kind).")
            .arg(server, at);
    case kNetNotAcknowledged:
        return QStringLiteral("%1 did not acknowledge the line settings (bit rate, 8 data bits, "
                              "no parity, one stop bit).")
            .arg(server);
    case kNetNoComPort:
        return QStringLiteral("%1 does not offer the COM Port Control option (RFC 2217): name "
                              "it tcp://%2 if it is a raw port.")
            .arg(server, at);
    default:
        // Codes with no sentence of their own fall back to the system's text for the errno.
        return QStringLiteral("The connection to the device server at %1 failed: %2")
            .arg(at, QString::fromLocal8Bit(std::strerror(int(error))));
    }
}

} // namespace corvina
