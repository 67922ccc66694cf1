// Taking the backups folder into the station history.
//
// Each copy <root>/<folder>/<yyyymmdd-hhmmss>-before-send.txt (or
// -before-reset.txt) becomes a commit of that logger's file, oldest first,
// dated at the time its name holds (local time), with the task its name
// says. A copy that holds what the history already has at its head adds no
// commit. The backups folder is only read: nothing is deleted or moved.
#pragma once

#include "stationhistory.h"

#include <QString>

namespace corvina {

struct ImportResult {
    int committed = 0;  // copies that became commits
    int unchanged = 0;  // copies equal to the version before them
    QStringList errors; // copies that could not be read or committed
};

ImportResult ImportBackups(CStationHistory& history, const QString& backupRoot,
                           const HistoryAuthor& author);

} // namespace corvina
