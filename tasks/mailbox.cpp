/*
 * Post queues each call under the lock and wakes the owner's thread, where Deliver drains the
 * queue one call at a time.
 */
#include "mailbox.h"

#include <QMetaObject>

#include <utility>

namespace corvina {

void CMailbox::Post(std::function<void()> call) {
    {
        std::lock_guard lock(m_Mutex);
        m_Calls.push_back(std::move(call));
    }
    QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
}

void CMailbox::Deliver() {
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(m_Mutex);
            if (m_Calls.empty())
                return;
            call = std::move(m_Calls.front());
            m_Calls.pop_front();
        }
        // The call runs outside the lock, so it may Post again without deadlock, and this loop
        // picks that call up too.
        call();
    }
}

} // namespace corvina
