/*
 * Keeps a tab-separated list of logger commits in a corvinasetup folder inside the git directory,
 * together with a head file naming the commit the list was last brought up to. LoadHistoryIndex
 * compares that head with the repository's HEAD. If they are equal, the list is read as it is. If
 * HEAD descends from the listed head, only the newer commits are walked and appended. In any other
 * case the list is deleted and rebuilt from a full walk. AppendToHistoryIndex extends the list
 * right after a commit, but only when the head file names that commit's parent. The head file is
 * written only after its lines were appended, so an interrupted update keeps the old head, and
 * lines walked again are dropped as repeats when read.
 */
#include "historyindex.h"

#include "stationhistory.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QTimeZone>

#include <git2.h>

#include <algorithm>
#include <cstring>

namespace corvina {

namespace {

QString Folder(git_repository* repo) {
    // git_repository_path gives the git directory with a trailing slash, so the folder name is
    // appended directly.
    return QFile::decodeName(git_repository_path(repo)) + QStringLiteral("corvinasetup");
}

// Tabs and line breaks inside a field would split it into extra fields or lines; replacing them
// with spaces keeps each commit on one line of exactly seven fields.
QString Clean(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// The offset is stored in minutes: a time at UTC+02:00 has offsetFromUtc 7200, written as 120,
// which the reader passes back to GitTime.
QByteArray Line(const IndexedCommit& e) {
    return (QStringList{e.id, QString::number(e.when.toSecsSinceEpoch()),
                        QString::number(e.when.offsetFromUtc() / 60), Clean(e.serialNumber),
                        Clean(e.task), Clean(e.author), Clean(e.subject)}
                .join(QLatin1Char('\t')) +
            QLatin1Char('\n'))
        .toUtf8();
}

QString OidText(const git_oid* oid) {
    // GIT_OID_HEXSZ hex digits plus the terminating null, so the whole id fits.
    char text[GIT_OID_HEXSZ + 1];
    git_oid_tostr(text, sizeof text, oid);
    return QString::fromLatin1(text);
}

bool WriteHead(const QString& folder, const QString& head) {
    // QSaveFile writes a temporary file and replaces head only on commit, so a reader never sees a
    // half-written head.
    QSaveFile file(folder + QStringLiteral("/head"));
    return file.open(QIODevice::WriteOnly) && file.write(head.toLatin1() + '\n') > 0 &&
           file.commit();
}

bool AppendLines(const QString& folder, const QByteArray& lines) {
    // Appends to the list; the callers write head only when every byte was written and flushed.
    QFile file(folder + QStringLiteral("/commits"));
    return file.open(QIODevice::WriteOnly | QIODevice::Append) &&
           file.write(lines) == lines.size() && file.flush();
}

} // namespace

std::optional<std::vector<IndexedCommit>> LoadHistoryIndex(git_repository* repo, QString* error) {
    const QString folder = Folder(repo);
    const auto fail = [&](const QString& what) -> std::optional<std::vector<IndexedCommit>> {
        if (error)
            *error = GitErrorText(what);
        return std::nullopt;
    };
    git_oid head;
    // A missing or unborn HEAD means a repository without commits, which has nothing to list and
    // needs no index files.
    const int headCode = git_reference_name_to_id(&head, repo, "HEAD");
    if (headCode == GIT_ENOTFOUND || headCode == GIT_EUNBORNBRANCH)
        return std::vector<IndexedCommit>{};
    if (headCode != 0)
        return fail(QStringLiteral("The station history's head cannot be read"));

    QFile headFile(folder + QStringLiteral("/head"));
    QString listed;
    if (headFile.open(QIODevice::ReadOnly))
        listed = QString::fromLatin1(headFile.readAll()).trimmed();
    git_oid listedOid;
    // The list counts as complete only when head holds a valid id that is HEAD itself or an
    // ancestor of it; an empty head, an unreadable head or a head on a rewritten line fails this.
    bool complete =
        !listed.isEmpty() &&
        git_oid_fromstrn(&listedOid, listed.toLatin1().constData(), size_t(listed.size())) == 0 &&
        (git_oid_equal(&listedOid, &head) || git_graph_descendant_of(repo, &head, &listedOid) == 1);
    if (!complete) {
        // Made anew.
        QDir().mkpath(folder);
        // Removing the old list before the full walk keeps lines from commits no longer reachable
        // out of the rebuilt one.
        QFile::remove(folder + QStringLiteral("/commits"));
    }
    if (!complete || !git_oid_equal(&listedOid, &head)) {
        git_revwalk* walk = nullptr;
        if (git_revwalk_new(&walk, repo) != 0)
            return fail(QStringLiteral("The station history cannot be read"));
        // Reverse time order appends the oldest commit first, matching the file's order.
        git_revwalk_sorting(walk, GIT_SORT_TIME | GIT_SORT_REVERSE);
        git_revwalk_push(walk, &head);
        // Hiding the listed head walks only the commits made since it, which are the ones the list
        // lacks.
        if (complete)
            git_revwalk_hide(walk, &listedOid);
        QByteArray lines;
        git_oid oid;
        while (git_revwalk_next(&oid, walk) == 0) {
            git_commit* c = nullptr;
            // A commit that cannot be looked up is skipped rather than failing the load; it stays
            // out of the list.
            if (git_commit_lookup(&c, repo, &oid) != 0)
                continue;
            const char* message = git_commit_message(c);
            const QString sn =
                git_commit_parentcount(c) > 1 ? QString() : CommitTrailer(message, "Logger");
            if (!sn.isEmpty()) {
                const git_signature* a = git_commit_author(c);
                const char* summary = git_commit_summary(c);
                lines += Line({OidText(&oid), GitTime(a->when.time, a->when.offset), sn,
                               CommitTrailer(message, "Task"), QString::fromUtf8(a->name),
                               QString::fromUtf8(summary ? summary : "")});
            }
            git_commit_free(c);
        }
        git_revwalk_free(walk);
        QDir().mkpath(folder);
        // A list that cannot be kept is made again next time; the answer
        // is still right.
        if (AppendLines(folder, lines))
            WriteHead(folder, OidText(&head));
    }

    QFile commits(folder + QStringLiteral("/commits"));
    std::vector<IndexedCommit> list;
    // With no commits file the answer is an empty list, not an error.
    if (!commits.open(QIODevice::ReadOnly))
        return list;
    const QByteArray all = commits.readAll();
    QSet<QByteArray> seen;
    for (const QByteArray& line : all.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        // The empty piece after the last newline, lines without seven fields and repeated ids are
        // skipped; the first line of each id is the one kept.
        if (f.size() != 7 || seen.contains(f[0]))
            continue;
        seen.insert(f[0]);
        IndexedCommit e;
        e.id = QString::fromLatin1(f[0]);
        e.when = GitTime(f[1].toLongLong(), f[2].toInt());
        e.serialNumber = QString::fromUtf8(f[3]);
        e.task = QString::fromUtf8(f[4]);
        e.author = QString::fromUtf8(f[5]);
        e.subject = QString::fromUtf8(f[6]);
        list.push_back(std::move(e));
    }
    // A stable sort keeps file order among equal times, so commits with the same timestamp stay in
    // walk order.
    std::stable_sort(list.begin(), list.end(), [](const IndexedCommit& a, const IndexedCommit& b) {
        return a.when < b.when;
    });
    return list;
}

void AppendToHistoryIndex(git_repository* repo, const git_oid* parent, const git_oid* commit,
                          const IndexedCommit& entry) {
    const QString folder = Folder(repo);
    QFile headFile(folder + QStringLiteral("/head"));
    // A null parent, a missing head file or a head naming another commit means the list does not
    // end at parent, and appending now would leave a gap; nothing is written, and the next load
    // fills the gap instead.
    if (!parent || !headFile.open(QIODevice::ReadOnly) ||
        QString::fromLatin1(headFile.readAll()).trimmed() != OidText(parent))
        return; // the next load catches up
    headFile.close();
    if (AppendLines(folder, Line(entry)))
        WriteHead(folder, OidText(commit));
}

} // namespace corvina
