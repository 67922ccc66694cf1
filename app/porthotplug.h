// Keeps the forms' port lists current while the program runs: when a USB
// adapter is plugged in or out, or a link in the ports folder comes or goes,
// the port table is probed again and every form's list refilled, the port
// each form shows kept. The probe opens ports, so while a logger task or the
// live view runs it waits until the link is idle again.
#pragma once

#include "portwatcher.h"

#include <QObject>
#include <QTimer>

namespace corvina {

class CMainFrame;
class CTessarSetupDoc;

class CPortHotplug : public QObject {
    Q_OBJECT
public:
    static constexpr int kBusyRetryMs = 1000;

    CPortHotplug(CTessarSetupDoc& doc, CMainFrame& frame, QObject* parent = nullptr);

    // Probes again now (or once the link is idle) and refreshes the lists.
    void Refresh();

private:
    CTessarSetupDoc& m_doc;
    CMainFrame& m_frame;
    CPortWatcher m_watcher{CPortWatcher::DefaultFolders(), this};
    QTimer m_busyRetry;
};

} // namespace corvina
