/*
 * Lists, writes and removes the COM<n> entries of network ports. Each entry is reached through
 * PortLinkPath, and it counts as a network entry exactly when ReadPortEntryUrl gives a non-empty
 * URL for it. Writing parses the URL first and refuses to overwrite anything that is not already a
 * network entry.
 */
#include "networkportentries.h"

#include "networkurl.h"
#include "portmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace corvina {

namespace {
constexpr int kFirstPort = 1;
constexpr int kLastPort = 255;
} // namespace

QList<NetworkPortEntry> ListNetworkPortEntries() {
    QList<NetworkPortEntry> entries;
    // Checks each of the 255 possible paths in turn, which gives the ascending order.
    for (int port = kFirstPort; port <= kLastPort; ++port) {
        const QString url = ReadPortEntryUrl(PortLinkPath(port));
        if (!url.isEmpty())
            entries.append({port, url});
    }
    return entries;
}

bool WriteNetworkPortEntry(int port, const QString& url, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (port < kFirstPort || port > kLastPort)
        return fail(
            QStringLiteral("COM%1: a network port takes a number from 1 to 255.").arg(port));
    QString problem;
    const std::optional<NetworkPortUrl> parsed = ParseNetworkUrl(url, &problem);
    // Adds a final stop to the parser's reason.
    if (!parsed)
        return fail(problem + QLatin1Char('.'));
    const QString path = PortLinkPath(port);
    const QFileInfo existing(path);
    // isSymLink also catches a link whose target is missing, which exists() would report as
    // absent; such a link is still kept and refused.
    if ((existing.exists() || existing.isSymLink()) && ReadPortEntryUrl(path).isEmpty())
        return fail(QStringLiteral("COM%1 is already a device in %2; choose another number.")
                        .arg(port)
                        .arg(QDir::toNativeSeparators(PortsDirectory())));
    if (!QDir().mkpath(PortsDirectory()))
        return fail(QStringLiteral("The ports folder %1 could not be created.")
                        .arg(QDir::toNativeSeparators(PortsDirectory())));
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any earlier entry whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(
            QStringLiteral("COM%1 could not be written: %2").arg(port).arg(file.errorString()));
    // The trimmed URL is stored as parsed, followed by a newline.
    file.write(parsed->Url.toUtf8() + '\n');
    if (!file.flush() || file.error() != QFileDevice::NoError || !file.commit())
        return fail(
            QStringLiteral("COM%1 could not be written: %2").arg(port).arg(file.errorString()));
    return true;
}

bool RemoveNetworkPortEntry(int port, QString* error) {
    const QString path = PortLinkPath(port);
    // No range check is needed here: any path that yields no URL, including a link to a device, is
    // refused and never removed.
    if (ReadPortEntryUrl(path).isEmpty()) {
        if (error)
            *error = QStringLiteral("COM%1 is no network port.").arg(port);
        return false;
    }
    QFile file(path);
    if (!file.remove()) {
        if (error)
            *error =
                QStringLiteral("COM%1 could not be removed: %2").arg(port).arg(file.errorString());
        return false;
    }
    return true;
}

} // namespace corvina
