// Sharing the station history with a team through a git remote.
//
// A sync fetches the remote's branch of the same name as the local one,
// merges it and pushes the result. Each commit of ours touches one logger's
// folder, so the merge is clean unless both sides recorded the same logger;
// then the merge commit keeps both lines as its parents and takes, for each
// such logger, the version whose newest commit is the newer one. Nothing
// local is ever dropped: a remote that cannot be reached, or a push that is
// refused, leaves every local commit in place and says so.
//
// Authentication is libgit2's: the ssh agent for ssh remotes, the default
// credentials elsewhere. A remote whose URL is http:// is refused, since the
// files hold the logger's PIN and passwords.
#pragma once

#include "stationhistory.h"

#include <QString>

namespace corvina {

struct SyncResult {
    bool ok = false;
    QString message; // what happened, one or a few lines
};

// remote: a remote's name ("origin" when empty).
SyncResult SyncHistory(CStationHistory& history, const QString& remote,
                       const HistoryAuthor& author);

} // namespace corvina
