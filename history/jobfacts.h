// What a finished logger job learned, as the facts the station history
// records: the backup read, then the task (a retrieve's or compare's read, a
// send with how its verify went), then the verify read. The command-line
// tool and the program both record a job through this one list.
#pragma once

#include "historyrecord.h"
#include "loggerjob.h"

#include <vector>

namespace corvina {

// The facts of outcome in the order they happened (a backup the job handed to
// a keeper is not among them); restore names its send a
// restore. A step that did not succeed gives no facts; a stopped send none.
std::vector<JobFacts> FactsOfJobOutcome(const JobOutcome& outcome, bool restore = false);

} // namespace corvina
