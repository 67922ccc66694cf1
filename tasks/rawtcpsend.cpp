/*
 * Refuses a send over a raw TCP port when the configuration's Serial2 rate differs from the link's
 * rate, returning the message that explains why. Otherwise it returns empty.
 */
#include "rawtcpsend.h"

#include "commandexchange.h"
#include "networkurl.h"
#include "portmap.h"

namespace corvina {

QString RawTcpSendProblem(const LoggerConfig& cfg) {
    const QString url = PortNetworkUrl(TaskPortNumber(cfg.Link.PortName));
    const std::optional<NetworkPortUrl> parsed = ParseNetworkUrl(url);
    // A URL that does not parse, or a kind other than raw TCP, yields empty, so the send may go
    // ahead.
    if (!parsed || parsed->Kind != NetworkPortKind::RawTcp)
        return {};
    const uint32_t link = TaskBaudRate(cfg.Link.PortSpeed);
    const uint32_t serial2 = TaskBaudRate(cfg.System.Serial2);
    // Equal rates leave the logger on the rate the server speaks, so nothing is refused.
    if (serial2 == link)
        return {};
    return QStringLiteral(
               "%1 is a raw TCP port (%2): it cannot change the device server's bit rate. "
               "This configuration sets the logger's Serial2 to %3 bit/s while the link runs at "
               "%4 bit/s, so the logger would be left at a rate the server does not speak and "
               "its final SaveConfig would be lost. Nothing was sent: set Serial2 to %4, or "
               "use an rfc2217:// port.")
        .arg(cfg.Link.PortName, url)
        .arg(serial2)
        .arg(link);
}

} // namespace corvina
