/*
 * Watches the folders where serial devices and port entries appear, and turns each burst of folder
 * changes into one delayed portsMayHaveChanged signal. Each change notice runs Watch() again,
 * which points each wanted folder at itself or its nearest existing parent, and then restarts a
 * single-shot timer. The signal fires only when that timer runs out with no further change.
 */
#include "portwatcher.h"

#include "portmap.h"

#include <QDir>
#include <QFileInfo>

namespace corvina {

QStringList CPortWatcher::DefaultFolders() {
    return {PortsDirectory(), QStringLiteral("/dev"), QStringLiteral("/dev/serial/by-id")};
}

CPortWatcher::CPortWatcher(QStringList folders, QObject* parent)
    : QObject(parent), m_folders(std::move(folders)) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &CPortWatcher::portsMayHaveChanged);
    // Starting the running single-shot timer again pushes the signal back by a full kSettleMs.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        Watch(); // a folder may have appeared, or gone
        m_settle.start();
    });
    Watch();
}

void CPortWatcher::Watch() {
    QStringList wanted;
    for (const QString& folder : m_folders) {
        QString dir = QDir::cleanPath(folder);
        // Climbs to the nearest existing folder; for example, a missing /dev/serial/by-id is
        // watched through /dev. Folders reached twice are added only once.
        while (!QFileInfo(dir).isDir() && dir != QDir::rootPath() && !dir.isEmpty())
            dir = QFileInfo(dir).path();
        if (!dir.isEmpty() && !wanted.contains(dir))
            wanted << dir;
    }
    const QStringList watched = m_watcher.directories();
    // Drops folders no longer wanted, such as a parent once the folder itself exists, so the set
    // watched always matches the set wanted.
    for (const QString& dir : watched)
        if (!wanted.contains(dir))
            m_watcher.removePath(dir);
    for (const QString& dir : wanted)
        if (!watched.contains(dir))
            m_watcher.addPath(dir);
}

} // namespace corvina
