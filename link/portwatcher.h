// Tells when serial ports may have come or gone: a USB adapter plugged in or
// out (its device appears in or leaves /dev and /dev/serial/by-id), or a link
// added to or removed from the ports folder. The folders are watched through
// the system's file notifications, never polled. A burst of changes (udev
// makes a device, then its links, then sets its permissions) gives one signal,
// kSettleMs after the last change.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace corvina {

class CPortWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 300;

    // The ports folder, /dev and /dev/serial/by-id.
    static QStringList DefaultFolders();

    // Watches `folders`. One that does not exist yet is watched through its
    // nearest existing parent, and taken on once it appears.
    explicit CPortWatcher(QStringList folders = DefaultFolders(), QObject* parent = nullptr);

Q_SIGNALS:
    void portsMayHaveChanged();

private:
    void Watch();

    QStringList m_folders;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};

} // namespace corvina
