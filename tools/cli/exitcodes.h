// The exit statuses of corvinasetup-cli, one table for every command.
//
// Files follow sysexits (64 usage, 66 input unreadable, 73 output not
// written). The logger commands exit with the task's result, which is the
// exchange's own code, or with the two send outcomes beyond it. diff and
// history --diff exit as diff(1) does.
#pragma once

#include "commandexchange.h"

namespace corvina {

inline constexpr int kExitOk = 0;
// The logger did not answer at all.
inline constexpr int kExitNoResponse = kResultNoResponse;
// The logger answered, but not as expected.
inline constexpr int kExitNotExpected = kResultNotExpected;
// Every step of a send ran, but some commands went unanswered (listed).
inline constexpr int kExitUnanswered = 3;
// A verified send found the logger holding something else.
inline constexpr int kExitNotVerified = 4;
// Another program holds the port.
inline constexpr int kExitPortBusy = kResultPortBusy;
// Any other failure of the port.
inline constexpr int kExitPortFailure = kResultPortFailure;
// history sync could not bring the remote in step.
inline constexpr int kExitNotInStep = 1;

inline constexpr int kExitUsage = 64;
inline constexpr int kExitNoInput = 66;
inline constexpr int kExitCantCreate = 73;

// diff and history --diff; their usage errors are trouble too.
inline constexpr int kDiffSame = 0;
inline constexpr int kDiffDifferent = 1;
inline constexpr int kDiffTrouble = 2;

static_assert(kExitNoResponse == 1 && kExitNotExpected == 2 && kExitPortBusy == 5 &&
                  kExitPortFailure == 6,
              "the logger commands' exit statuses are published: keep them");

} // namespace corvina
