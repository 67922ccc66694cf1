/*
 * Refreshes the forms' port lists when the watcher reports a change. While any activity bit is
 * set, it defers by starting a one-shot one-second timer that calls Refresh again.
 */
#include "porthotplug.h"

#include "activity.h"
#include "mainfrm.h"
#include "tessarsetupdoc.h"

namespace corvina {

CPortHotplug::CPortHotplug(CTessarSetupDoc& doc, CMainFrame& frame, QObject* parent)
    : QObject(parent), m_doc(doc), m_frame(frame) {
    m_busyRetry.setSingleShot(true);
    m_busyRetry.setInterval(kBusyRetryMs);
    connect(&m_busyRetry, &QTimer::timeout, this, &CPortHotplug::Refresh);
    connect(&m_watcher, &CPortWatcher::portsMayHaveChanged, this, &CPortHotplug::Refresh);
}

void CPortHotplug::Refresh() {
    if (ActivityFlags.load() != 0) {
        m_busyRetry.start();
        return;
    }
    if (m_doc.RefreshPortPresence())
        m_frame.RefreshPortLists();
}

} // namespace corvina
