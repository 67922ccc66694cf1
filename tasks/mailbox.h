// Hands calls from worker threads over to the thread an object lives on.
//
// Post (any thread) moves the call into the mailbox under a lock and wakes
// the owner's thread with a queued call that carries nothing; there the
// calls are taken out under the same lock and run in the order they were
// posted. The lock orders everything the worker wrote into a call before the
// owner's thread reads it, for every tool that checks threads too (Qt's own
// event queue does the same, but out of their sight).
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace corvina {

class CMailbox : public QObject {
    Q_OBJECT
public:
    // Delivers on the thread of `owner`, and goes away with it: calls not
    // delivered by then are dropped.
    explicit CMailbox(QObject* owner) : QObject(owner) {}

    void Post(std::function<void()> call);

private:
    Q_INVOKABLE void Deliver();

    std::mutex m_Mutex;
    std::deque<std::function<void()>> m_Calls; // guarded by m_Mutex
};

} // namespace corvina
