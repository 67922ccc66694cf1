/*
 * Maps COM numbers to devices in a fixed order: URLs added during this run come first, then the
 * ports-folder entry (a URL file or a link), then the fixed device ranges. Session URLs live in a
 * mutex-guarded list in memory, where an entry's index plus kFirstSessionPort is its number.
 * Nothing removes an entry, so a number stays valid for the rest of the process.
 */
#include "portmap.h"

#include "networkurl.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace corvina {

namespace {

struct DefaultRange {
    int FirstPort;
    int LastPort;
    const char* DevicePrefix;
};

constexpr DefaultRange kDefaultRanges[] = {
    {1, 32, "/dev/ttyS"},
    {33, 64, "/dev/ttyUSB"},
    {65, 96, "/dev/ttyACM"},
};

QMutex sessionMutex;
QStringList sessionPorts; // index i is port kFirstSessionPort + i

QString SessionPortUrl(int port) {
    QMutexLocker lock(&sessionMutex);
    // Numbers below kFirstSessionPort give a negative index and so an empty result, which sends
    // PortNetworkUrl on to the ports folder.
    const qsizetype index = port - kFirstSessionPort;
    return index >= 0 && index < sessionPorts.size() ? sessionPorts[index] : QString();
}

} // namespace

int AddSessionPort(const QString& url) {
    QMutexLocker lock(&sessionMutex);
    // A URL already in the list keeps its number: the first URL gets 900, a second one 901, and
    // the first one again gets 900.
    qsizetype index = sessionPorts.indexOf(url);
    if (index < 0) {
        sessionPorts.append(url);
        index = sessionPorts.size() - 1;
    }
    return kFirstSessionPort + int(index);
}

std::optional<QString> PortNameOfArgument(const QString& text, QString* problem) {
    if (LooksLikeNetworkUrl(text)) {
        const std::optional<NetworkPortUrl> url = ParseNetworkUrl(text, problem);
        if (!url)
            return std::nullopt;
        return QStringLiteral("COM%1").arg(AddSessionPort(url->Url));
    }
    // COM1 to COM255, the ports the program knows; COM0 and COM256 are none.
    static const QRegularExpression kPort(QStringLiteral("^COM([1-9][0-9]{0,2})$"));
    const QRegularExpressionMatch m = kPort.match(text);
    // The pattern accepts 1 to 999 with no leading zero, and the toInt check drops 256 to 999:
    // "COM256" matches the pattern but is refused, while "COM07" fails the pattern.
    if (!m.hasMatch() || m.captured(1).toInt() > 255) {
        if (problem)
            *problem = QStringLiteral("'%1' is no port name such as COM3 or "
                                      "rfc2217://HOST:PORT")
                           .arg(text);
        return std::nullopt;
    }
    return text;
}

QString ReadPortEntryUrl(const QString& entryPath) {
    const QFileInfo info(entryPath);
    // A link is refused before anything is read, so a link to a device is never opened here;
    // isFile() is false for a missing entry and for a folder.
    if (info.isSymLink() || !info.isFile())
        return {};
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A URL is short; a large file here is no network entry.
    const QString line = QString::fromUtf8(file.readLine(1024)).trimmed();
    return LooksLikeNetworkUrl(line) ? line : QString();
}

QString PortNetworkUrl(int port) {
    if (port < 1)
        return {};
    const QString session = SessionPortUrl(port);
    if (!session.isEmpty())
        return session;
    return ReadPortEntryUrl(PortLinkPath(port));
}

QString PortsDirectory() {
    const QString fromEnvironment = qEnvironmentVariable("CORVINASETUP_PORTS");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    // The generic location needs no application name, so it is the same
    // before, during and without a QCoreApplication.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/CorvinaSetup/ports");
}

QString PortLinkPath(int port) {
    return PortsDirectory() + QStringLiteral("/COM%1").arg(port);
}

QString PortDevicePath(int port) {
    if (port < 1) {
        return {};
    }
    if (const QString url = PortNetworkUrl(port); !url.isEmpty()) {
        return url;
    }
    const QString link = PortLinkPath(port);
    const QFileInfo info(link);
    // isSymLink() holds even when the link's target is gone, while exists() follows links, so a
    // dangling link still claims its number.
    if (info.isSymLink() || info.exists()) {
        return link;
    }
    for (const DefaultRange& range : kDefaultRanges) {
        if (port >= range.FirstPort && port <= range.LastPort) {
            // For example, COM34 falls in the second range and gives 34 - 33 = 1, so /dev/ttyUSB1;
            // COM97 and above match no range and get no device.
            return QLatin1String(range.DevicePrefix) + QString::number(port - range.FirstPort);
        }
    }
    return {};
}

} // namespace corvina
