// A list of the history's commits kept beside the repository, so that the
// loggers list and a logger's versions do not read every commit object.
//
// <git dir>/corvinasetup/commits holds one line per commit of ours (one that
// names its logger), oldest first: id, time, offset, serial number, task,
// author, subject, tab-separated. <git dir>/corvinasetup/head names the head
// the list was complete for. Commits never change, so the list only grows: a
// head that moved on (a sync, a commit made with git) adds the commits
// between, and a head that is no descendant of the listed one (history
// rewritten by hand) has the list made anew. Lines repeated after an
// interrupted update count once.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

struct git_repository;
struct git_oid;

namespace corvina {

struct IndexedCommit {
    QString id;
    QDateTime when;
    QString serialNumber;
    QString task;
    QString author;
    QString subject;
};

// Every commit of ours reachable from the head, oldest first (by time, and
// in the order recorded for equal times). Brings the list up to the head
// first. Nothing, with a message, when the repository cannot be read.
std::optional<std::vector<IndexedCommit>> LoadHistoryIndex(git_repository* repo, QString* error);

// Adds a commit just made on top of parent (null for the first). When the
// list was complete for parent, it stays complete; otherwise the next load
// catches up.
void AppendToHistoryIndex(git_repository* repo, const git_oid* parent, const git_oid* commit,
                          const IndexedCommit& entry);

} // namespace corvina
