// Starting the logger tasks: one at a time, guarded by ActivityFlags.
#pragma once

#include "activity.h"
#include "loggertasks.h"
#include "portlease.h"

#include <functional>

namespace corvina {

// Starts a task's work once its bit is set, on the user-interface thread. The
// work must clear the bit when it ends (ClearActivityBit, from any thread).
using TaskLauncher = std::function<void(LoggerTaskKind)>;
// Starts a task's job with the port's lease, which the job returns at its end.
using JobLauncher = std::function<void(LoggerTaskKind, CPortLease)>;

void ClearActivityBit(LoggerTaskKind task);

class CTaskStarter {
public:
    // Without a launcher a task does no work: its bit is cleared on the next
    // turn of the event loop.
    CTaskStarter();

    void SetLauncher(TaskLauncher launcher);
    void SetLauncher(JobLauncher launcher);

    // Does nothing and returns false while any task (live view included) runs;
    // otherwise takes the port's lease for the task, launches the task with it
    // and returns true.
    bool Start(LoggerTaskKind task);

private:
    JobLauncher m_launch;
};

} // namespace corvina
