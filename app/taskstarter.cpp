#include "taskstarter.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace corvina {

void ClearActivityBit(LoggerTaskKind task) {
    ActivityFlags.fetch_and(~ActivityBitOf(task));
}

CTaskStarter::CTaskStarter() {
    m_launch = [](LoggerTaskKind task, CPortLease lease) {
        lease.Release();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [task] { ClearActivityBit(task); }, Qt::QueuedConnection);
    };
}

void CTaskStarter::SetLauncher(TaskLauncher launcher) {
    // The bit stays with the work, which clears it (ClearActivityBit).
    m_launch = [launcher = std::move(launcher)](LoggerTaskKind task, CPortLease lease) {
        lease.Release();
        if (launcher)
            launcher(task);
        else
            ClearActivityBit(task);
    };
}

void CTaskStarter::SetLauncher(JobLauncher launcher) {
    m_launch = std::move(launcher);
}

bool CTaskStarter::Start(LoggerTaskKind task) {
    // Only the user-interface thread sets bits, and only on an idle word, so
    // the compare-and-set cannot lose against another starter.
    std::optional<CPortLease> lease = CPortLease::Take(ActivityBitOf(task));
    if (!lease)
        return false;
    if (m_launch)
        m_launch(task, std::move(*lease));
    return true;
}

} // namespace corvina
