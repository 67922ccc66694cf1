/*
 * Turns a finished job's outcome into the facts the station history records, in the order the
 * steps ran: the backup read first, then the task's own read or send, then the verify read. A step
 * adds a fact only when it ran, succeeded where that is required, and its configuration is
 * present.
 */
#include "jobfacts.h"

namespace corvina {

// restore changes only the job kind of the send fact, Restore instead of Send; no other step
// depends on it.
std::vector<JobFacts> FactsOfJobOutcome(const JobOutcome& outcome, bool restore) {
    std::vector<JobFacts> facts;
    // A backup the history kept before the task is recorded already.
    if (outcome.backup.ran && outcome.backup.result == kResultOk && outcome.backupConfig &&
        outcome.backupKeptIn.isEmpty())
        facts.push_back(FactsOfJob(outcome.kind == JobKind::Send ? HistoryJob::BackupBeforeSend
                                                                 : HistoryJob::BackupBeforeReset,
                                   outcome.port, kResultOk, *outcome.backupConfig));
    // A task that never ran or was stopped returns at most the backup fact, so a send stopped
    // halfway yields neither a send nor a verify fact.
    if (!outcome.task.ran || outcome.stopped)
        return facts;
    switch (outcome.kind) {
    case JobKind::Retrieve:
    case JobKind::Compare:
        if (outcome.readConfig)
            facts.push_back(FactsOfJob(outcome.kind == JobKind::Retrieve ? HistoryJob::Retrieve
                                                                         : HistoryJob::Compare,
                                       outcome.port, outcome.task.result, *outcome.readConfig));
        break;
    case JobKind::Send: {
        if (!outcome.sentConfig)
            break;
        JobFacts sent = FactsOfJob(restore ? HistoryJob::Restore : HistoryJob::Send, outcome.port,
                                   outcome.task.result, *outcome.sentConfig, outcome.serialNumber);
        // Each unanswered command is one line of noResponseList, counted by its newline
        // characters: "A\nB\n" counts 2, and a last line without a newline goes uncounted.
        sent.unansweredCommands = int(outcome.taskOutcome.noResponseList.count(QLatin1Char('\n')));
        // The read-back needs all four: the verify step ran, it succeeded, and both the comparison
        // and the read configuration exist.
        const bool readBack = outcome.verify.ran && outcome.verify.result == kResultOk &&
                              outcome.comparison && outcome.readConfig;
        if (readBack) {
            sent.verified = true;
            sent.differences = int(outcome.comparison->differences.size());
        }
        // Judged from the sent configuration and the commands left unanswered, and only for a send
        // whose task succeeded.
        sent.clockSet = outcome.task.result == kResultOk &&
                        SendSetTheClock(*outcome.sentConfig, outcome.taskOutcome.noResponseList);
        // The logger's clock after the send comes from the read-back, so without one it stays
        // unset.
        if (sent.clockSet && readBack)
            sent.clockAfter = outcome.readConfig->System.LoggerClock;
        facts.push_back(sent);
        if (readBack)
            facts.push_back(FactsOfJob(HistoryJob::Verify, outcome.port, outcome.verify.result,
                                       *outcome.readConfig));
        break;
    }
    case JobKind::Reset:
        // The factory configuration the logger holds now is no news.
        break;
    }
    return facts;
}

} // namespace corvina
