/*
 * Brings the station history in step with a named git remote: it fetches, merges the remote's copy
 * of the current branch into the local one, and pushes the result back. A plain http URL is
 * refused before anything is sent. The merge takes one of three paths. If the remote has nothing
 * new, nothing happens. If the local branch is behind, it is fast-forwarded. Otherwise the trees
 * are merged and committed with two parents, and each conflicting file keeps the side whose newest
 * commit for that logger is later. Notes gathered along the way become the merge commit's body and
 * the returned message, and the first failure returns ok false with its text.
 */
#include "historysync.h"

#include "configbackup.h"
#include "gitptr.h"

#include <git2.h>

#include <memory>
#include <vector>

namespace corvina {

namespace {

// Shared by the credential and push callbacks through the payload pointer: attempts bounds
// credential retries, and pushError holds a rejection the remote reported for the pushed ref.
struct Callbacks {
    int attempts = 0;
    QString pushError;
};

int Credentials(git_credential** out, const char*, const char* userFromUrl, unsigned int allowed,
                void* payload) {
    auto* cb = static_cast<Callbacks*>(payload);
    // libgit2 calls back again after each refused credential, so failing with GIT_EUSER after
    // three tries ends a loop against a server that keeps refusing.
    if (++cb->attempts > 3)
        return GIT_EUSER;
    // SSH keys come from the running agent, under the URL's user name or "git" when the URL names
    // none.
    if (allowed & GIT_CREDENTIAL_SSH_KEY)
        return git_credential_ssh_key_from_agent(out, userFromUrl ? userFromUrl : "git");
    if (allowed & GIT_CREDENTIAL_DEFAULT)
        return git_credential_default_new(out);
    // GIT_PASSTHROUGH lets libgit2 carry on as if no credential callback were set.
    return GIT_PASSTHROUGH;
}

int PushUpdate(const char* ref, const char* status, void* payload) {
    // A non-null status is the remote's reason for refusing the ref; returning 0 lets the push
    // finish, and the caller checks pushError afterwards.
    if (status)
        static_cast<Callbacks*>(payload)->pushError =
            QStringLiteral("%1: %2").arg(QString::fromUtf8(ref), QString::fromUtf8(status));
    return 0;
}

// The time of the newest commit after base on tip's side that recorded the
// logger in folder; 0 when none did.
git_time_t NewestChange(git_repository* repo, const git_oid* tip, const git_oid* base,
                        const QString& folder) {
    git_revwalk* raw = nullptr;
    if (git_revwalk_new(&raw, repo) != 0)
        return 0;
    const WalkPtr walk(raw);
    // Time order visits the newest commit first, so the first match gives the newest time and ends
    // the walk.
    git_revwalk_sorting(raw, GIT_SORT_TIME);
    git_revwalk_push(raw, tip);
    // Hiding the merge base limits the walk to this side's own commits; with no base, the whole
    // history of tip is searched.
    if (base)
        git_revwalk_hide(raw, base);
    git_oid oid;
    while (git_revwalk_next(&oid, raw) == 0) {
        git_commit* c = nullptr;
        if (git_commit_lookup(&c, repo, &oid) != 0)
            continue;
        const CommitPtr commit(c);
        const QString sn = CommitTrailer(git_commit_message(c), "Logger");
        if (!sn.isEmpty() && BackupFolderName(sn) == folder)
            return git_commit_author(c)->when.time;
    }
    return 0;
}

// "loggers/<folder>/config.txt" -> "<folder>"
QString FolderOfPath(const char* path) {
    // Takes the second slash-separated part; a path with fewer parts gives an empty folder.
    return QString::fromUtf8(path).section(QLatin1Char('/'), 1, 1);
}

} // namespace

SyncResult SyncHistory(CStationHistory& history, const QString& remoteName,
                       const HistoryAuthor& author) {
    SyncResult result;
    // An empty remote name means "origin".
    const QString name = remoteName.isEmpty() ? QStringLiteral("origin") : remoteName;
    QString error;
    if (!history.Open(&error)) {
        result.message = error;
        return result;
    }
    git_repository* repo = history.Repository();
    const auto fail = [&](const QString& text) {
        result.ok = false;
        result.message = text;
        return result;
    };

    git_remote* remoteRaw = nullptr;
    if (git_remote_lookup(&remoteRaw, repo, name.toUtf8().constData()) != 0)
        return fail(QStringLiteral("The station history has no remote '%1'; add one with: git -C "
                                   "%2 remote add %1 URL")
                        .arg(name, history.Root()));
    const RemotePtr remote(remoteRaw);
    const QString url = QString::fromUtf8(git_remote_url(remoteRaw));
    // The scheme check ignores case; any other scheme, https and ssh among them, goes on.
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return fail(QStringLiteral("The remote '%1' is %2: the history holds the loggers' PINs "
                                   "and passwords and is not sent unencrypted. Use https:// or "
                                   "ssh.")
                        .arg(name, url));

    git_reference* headRaw = nullptr;
    if (git_repository_head(&headRaw, repo) != 0)
        return fail(GitErrorText(QStringLiteral("The station history's head cannot be read")));
    const RefPtr head(headRaw);
    const QString branch = QString::fromUtf8(git_reference_shorthand(headRaw));

    Callbacks callbacks;
    git_fetch_options fetch;
    git_fetch_options_init(&fetch, GIT_FETCH_OPTIONS_VERSION);
    fetch.callbacks.credentials = Credentials;
    fetch.callbacks.payload = &callbacks;
    // A failed fetch returns before any local ref is touched, so local commits stay as they were.
    if (git_remote_fetch(remoteRaw, nullptr, &fetch, nullptr) != 0)
        return fail(GitErrorText(QStringLiteral("The remote '%1' (%2) cannot be reached; every "
                                                "local version is kept")
                                     .arg(name, url)));

    // Merge what the remote holds, when it holds the branch at all.
    QStringList notes;
    // Copied so it can be moved on after a fast-forward or a merge.
    git_oid ours = *git_reference_target(headRaw);
    git_reference* theirsRef = nullptr;
    const QByteArray tracking = QStringLiteral("refs/remotes/%1/%2").arg(name, branch).toUtf8();
    // No tracking ref means the remote lacks this branch; the merge is skipped and the push below
    // creates it.
    if (git_reference_lookup(&theirsRef, repo, tracking.constData()) == 0) {
        const RefPtr theirsOwned(theirsRef);
        const git_oid theirs = *git_reference_target(theirsRef);
        git_oid base;
        const int baseCode = git_merge_base(&base, repo, &ours, &theirs);
        // GIT_ENOTFOUND means the two histories share no commit; the merge then goes ahead without
        // a base.
        if (baseCode != 0 && baseCode != GIT_ENOTFOUND)
            return fail(GitErrorText(QStringLiteral("The histories cannot be compared")));
        const bool hasBase = baseCode == 0;
        // The same commit, or theirs already an ancestor of ours: there is nothing to take.
        if (git_oid_equal(&ours, &theirs) || (hasBase && git_oid_equal(&base, &theirs))) {
            // Nothing new over there.
        } else if (hasBase && git_oid_equal(&base, &ours)) {
            // Ours is an ancestor of theirs, so the branch ref simply moves to theirs and the
            // files are checked out, with no merge commit.
            git_reference* moved = nullptr;
            if (git_reference_set_target(&moved, headRaw, &theirs, "sync: fast-forward") != 0)
                return fail(GitErrorText(QStringLiteral("The station history cannot be updated")));
            git_reference_free(moved);
            ours = theirs;
            if (!history.CheckOutHead(&error))
                return fail(error);
            notes << QStringLiteral("Took the remote's new versions.");
        } else {
            git_commit* oc = nullptr;
            git_commit* tc = nullptr;
            git_commit* bc = nullptr;
            if (git_commit_lookup(&oc, repo, &ours) != 0)
                return fail(GitErrorText(QStringLiteral("The station history cannot be read")));
            const CommitPtr ourCommit(oc);
            if (git_commit_lookup(&tc, repo, &theirs) != 0)
                return fail(GitErrorText(QStringLiteral("The remote's history cannot be read")));
            const CommitPtr theirCommit(tc);
            // With no common ancestor bc stays null, so the tree merge runs with a null ancestor
            // tree.
            if (hasBase && git_commit_lookup(&bc, repo, &base) != 0)
                return fail(GitErrorText(QStringLiteral("The station history cannot be read")));
            const CommitPtr baseCommit(bc);
            git_tree* ot = nullptr;
            git_tree* tt = nullptr;
            git_tree* bt = nullptr;
            git_commit_tree(&ot, oc);
            git_commit_tree(&tt, tc);
            if (bc)
                git_commit_tree(&bt, bc);
            const TreePtr ourTree(ot), theirTree(tt), baseTree(bt);
            git_index* indexRaw = nullptr;
            git_merge_options mergeOptions;
            git_merge_options_init(&mergeOptions, GIT_MERGE_OPTIONS_VERSION);
            // The results of git_commit_tree are not checked, so missing trees are caught here.
            if (!ot || !tt || git_merge_trees(&indexRaw, repo, bt, ot, tt, &mergeOptions) != 0)
                return fail(GitErrorText(QStringLiteral("The histories cannot be merged")));
            const IndexPtr index(indexRaw);

            // Both sides recorded the same logger: the newer version wins.
            struct Choice {
                git_index_entry entry;
                QByteArray path;
                QString folder;
                bool theirsWon;
            };
            std::vector<Choice> choices;
            git_index_conflict_iterator* itRaw = nullptr;
            if (git_index_conflict_iterator_new(&itRaw, indexRaw) != 0)
                return fail(GitErrorText(QStringLiteral("The histories cannot be merged")));
            {
                const ConflictsPtr it(itRaw);
                const git_index_entry* a = nullptr;
                const git_index_entry* o = nullptr;
                const git_index_entry* t = nullptr;
                while (git_index_conflict_next(&a, &o, &t, itRaw) == 0) {
                    // Each conflict has up to three entries, a the ancestor, o ours and t theirs;
                    // the path comes from whichever exists.
                    const char* path = o ? o->path : t ? t->path : a->path;
                    const QString folder = FolderOfPath(path);
                    bool theirsWon = false;
                    // Missing here but present there: theirs wins. Present on both sides: theirs
                    // wins only if its newest commit for the logger is strictly later, so ties
                    // keep this PC's file. Present only here: ours is kept.
                    if (!o)
                        theirsWon = t != nullptr;
                    else if (t)
                        theirsWon = NewestChange(repo, &theirs, hasBase ? &base : nullptr, folder) >
                                    NewestChange(repo, &ours, hasBase ? &base : nullptr, folder);
                    const git_index_entry* won = theirsWon ? t : o;
                    // won is null only when the chosen side lacks the file, which leaves no entry
                    // to keep.
                    if (!won)
                        return fail(QStringLiteral("The histories cannot be merged at %1.")
                                        .arg(QString::fromUtf8(path)));
                    // Entries are copied out, with the path in an owned QByteArray, because the
                    // iterator's entries belong to the index, and the index is changed only after
                    // the iterator is freed.
                    Choice c{*won, QByteArray(path), folder, theirsWon};
                    choices.push_back(c);
                }
            }
            for (Choice& c : choices) {
                // The copy's path is pointed at the owned bytes, since the index's own path may go
                // away once the conflict is removed.
                c.entry.path = c.path.constData();
                // Clearing the stage bits turns the chosen side into a normal stage-0 entry that
                // settles the conflict.
                c.entry.flags &= ~GIT_INDEX_ENTRY_STAGEMASK;
                if (git_index_conflict_remove(indexRaw, c.path.constData()) != 0 ||
                    git_index_add(indexRaw, &c.entry) != 0)
                    return fail(GitErrorText(QStringLiteral("The histories cannot be merged")));
                notes << QStringLiteral("Both sides recorded logger %1: kept the newer version "
                                        "(%2).")
                             .arg(c.folder, c.theirsWon ? QStringLiteral("the remote's")
                                                        : QStringLiteral("this PC's"));
            }
            git_oid treeId;
            // Writes the settled index as a tree; any conflict still left in it would make this
            // fail.
            if (git_index_write_tree_to(&treeId, indexRaw, repo) != 0)
                return fail(GitErrorText(QStringLiteral("The merged history cannot be written")));
            git_tree* merged = nullptr;
            if (git_tree_lookup(&merged, repo, &treeId) != 0)
                return fail(GitErrorText(QStringLiteral("The merged history cannot be written")));
            const TreePtr mergedTree(merged);
            git_signature* sig = nullptr;
            // The merge commit is signed by the given author as both author and committer, at the
            // current time.
            if (git_signature_now(&sig, author.name.toUtf8().constData(),
                                  author.email.toUtf8().constData()) != 0)
                return fail(GitErrorText(QStringLiteral("The merge cannot be signed")));
            const SignaturePtr sigOwned(sig);
            // Conflict notes gathered above follow the title as the commit body, after a blank
            // line.
            QString message = QStringLiteral("Merge %1/%2\n").arg(name, branch);
            if (!notes.isEmpty())
                message += QLatin1Char('\n') + notes.join(QLatin1Char('\n')) + QLatin1Char('\n');
            // Ours first and theirs second, so the first parent stays on the local line.
            const git_commit* parents[] = {oc, tc};
            git_oid mergeId;
            // Passing "HEAD" as the ref to update moves the current branch to the merge commit.
            if (git_commit_create(&mergeId, repo, "HEAD", sig, sig, nullptr,
                                  message.toUtf8().constData(), merged, 2, parents) != 0)
                return fail(GitErrorText(QStringLiteral("The merge cannot be committed")));
            ours = mergeId;
            if (!history.CheckOutHead(&error))
                return fail(error);
            // Prepended after the commit message was built, so it leads the returned message but
            // is not part of the commit.
            notes.prepend(QStringLiteral("Merged the remote's versions."));
        }
    }

    // Push what is here now.
    git_push_options push;
    git_push_options_init(&push, GIT_PUSH_OPTIONS_VERSION);
    push.callbacks.credentials = Credentials;
    push.callbacks.push_update_reference = PushUpdate;
    push.callbacks.payload = &callbacks;
    // Reset so that the push gets its own three credential attempts.
    callbacks.attempts = 0;
    // Pushes the local branch to the branch of the same name on the remote.
    const QByteArray refspec = QStringLiteral("refs/heads/%1:refs/heads/%1").arg(branch).toUtf8();
    char* specs[] = {const_cast<char*>(refspec.constData())};
    const git_strarray refspecs = {specs, 1};
    if (git_remote_push(remoteRaw, &refspecs, &push) != 0)
        return fail(GitErrorText(QStringLiteral("The versions of this PC could not be pushed to "
                                                "'%1' (%2); they are kept here, sync again later")
                                     .arg(name, url)));
    // git_remote_push can succeed while the remote still refuses the ref, for example when the
    // update would not be a fast-forward; PushUpdate records that refusal.
    if (!callbacks.pushError.isEmpty())
        return fail(QStringLiteral("The remote '%1' refused the versions of this PC (%2); they "
                                   "are kept here, sync again.")
                        .arg(name, callbacks.pushError));
    // Added last, so the returned message lists the merge notes first and the final state at the
    // end.
    notes << QStringLiteral("The station history is in step with '%1'.").arg(name);
    result.ok = true;
    result.message = notes.join(QLatin1Char('\n'));
    return result;
}

} // namespace corvina
