// The program's station history: where it is kept (the setting
// History/Folder, else DefaultHistoryRoot()) and the recording of the jobs
// the program runs. The first use takes the backups folder in.
#pragma once

#include "historyjob.h"

class QSettings;

namespace corvina {

QString ProgramHistoryRoot(const QSettings* settings);

// Whether the program records its jobs (the setting History/Record, on
// unless turned off). While it is off the backup before a send or a reset
// goes to the backups folder as a file.
bool ProgramHistoryOn(const QSettings* settings);
void SetProgramHistoryOn(QSettings* settings, bool on);

// Records the job; never stops it (see RecordJobInHistory).
JobRecordOutcome RecordProgramJob(const QSettings* settings, const JobFacts& facts);

// The status-bar text after a recorded job: the warning when there is one,
// else the comparison for a retrieve ("12340612 unchanged since 3 May, sent
// by Tess Tech"), else empty.
QString ProgramHistoryStatus(const JobFacts& facts, const JobRecordOutcome& outcome);

} // namespace corvina
