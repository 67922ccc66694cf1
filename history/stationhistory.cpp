/*
 * Keeps each logger's configuration script at loggers/<folder>/config.txt in one git repository,
 * read and written through libgit2. Open finds the repository at the root or creates one whose
 * first commit holds the line-end attributes. Record writes the script as a blob, rebuilds the
 * trees from the logger's folder outward, commits on HEAD, appends the commit to the history index
 * and checks out only that file. Loggers and Versions read the head's tree and the history index
 * rather than walking commits; FileAt and ResolveCommit resolve revisions. Owning pointers from
 * gitptr.h free most libgit2 objects on every early return.
 */
#include "stationhistory.h"

#include "configbackup.h"
#include "configparser.h"
#include "gitptr.h"
#include "historyindex.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTimeZone>

#include <git2.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace corvina {

namespace {

// Every line-end conversion off: the files keep the CR LF the logger's
// format has, whatever core.autocrlf a colleague's git has.
constexpr char kAttributes[] = "* -text\n";

// Initialises libgit2 on construction and shuts it down on destruction; EnsureLibGit keeps one in
// a function-local static, so the library is set up once, at the first CStationHistory, and shut
// down at program exit.
struct LibGit {
    LibGit() { git_libgit2_init(); }
    ~LibGit() { git_libgit2_shutdown(); }
};

void EnsureLibGit() {
    static LibGit lib;
}

// GIT_OID_HEXSZ hex digits plus the terminating zero, so the result is the full id, never a short
// one.
QString OidText(const git_oid* oid) {
    char text[GIT_OID_HEXSZ + 1];
    git_oid_tostr(text, sizeof text, oid);
    return QString::fromLatin1(text);
}

// The head commit; nothing for an unborn branch (and no error then).
CommitPtr HeadCommit(git_repository* repo, int* code = nullptr) {
    git_object* obj = nullptr;
    // "^{commit}" peels HEAD to a commit. A missing HEAD or an unborn branch gives GIT_ENOTFOUND
    // or GIT_EUNBORNBRANCH, which callers treat as an empty history, not as an error.
    const int rc = git_revparse_single(&obj, repo, "HEAD^{commit}");
    if (code)
        *code = rc;
    return CommitPtr(rc == 0 ? reinterpret_cast<git_commit*>(obj) : nullptr);
}

// The GECOS field is comma-separated and its first part is the full name: "Full Name,Room,," gives
// "Full Name".
QString FullName(const passwd* pw) {
    if (!pw || !pw->pw_gecos)
        return {};
    return QString::fromLocal8Bit(pw->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
}

// The value of the first Task trailer, or empty; it becomes the task of the history index entry.
QString TaskOf(const HistoryRecord& record) {
    for (const auto& [key, value] : record.trailers)
        if (key == QLatin1String("Task"))
            return value;
    return {};
}

// Parent folders get default permissions; the last folder alone is made with mode 0700, subject to
// the umask. A folder that exists already is accepted with its mode unchanged, as long as it is a
// directory.
bool MakePrivateFolder(const QString& path) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return QFileInfo(path).isDir();
}

} // namespace

// The needle "\n<key>: " matches only at the start of a line after the first, and the value runs
// to the next newline or the message's end. For key "Task" in "Read\n\nTask: Retrieve\nPort: 1\n"
// the result is "Retrieve"; only the first match counts.
QString CommitTrailer(const char* message, const char* key) {
    const QByteArray needle = QByteArray("\n") + key + ": ";
    const char* found = std::strstr(message, needle.constData());
    if (!found)
        return {};
    found += needle.size();
    const char* end = std::strchr(found, '\n');
    return QString::fromUtf8(found, end ? end - found : qsizetype(std::strlen(found)));
}

// Without a pending libgit2 error the text is just what; otherwise "what: message", the message
// trimmed.
QString GitErrorText(const QString& what) {
    const git_error* e = git_error_last();
    if (!e || !e->message)
        return what;
    return QStringLiteral("%1: %2").arg(what, QString::fromUtf8(e->message).trimmed());
}

// offsetMinutes is minutes east of UTC, turned into seconds for QTimeZone: 120 gives UTC+2.
QDateTime GitTime(long long seconds, int offsetMinutes) {
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone(offsetMinutes * 60));
}

QString HistoryFilePath(const QString& serialNumber) {
    return QStringLiteral("loggers/") + BackupFolderName(serialNumber) +
           QStringLiteral("/config.txt");
}

QString DefaultHistoryRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/CorvinaSetup/history");
}

// Only the root is stored; the repository is opened by Open, or by Record's first call.
CStationHistory::CStationHistory(QString root) : m_root(std::move(root)) {
    EnsureLibGit();
}

// m_repo is null until Open succeeds and again after each failed Open, so only a repository this
// object holds is freed.
CStationHistory::~CStationHistory() {
    if (m_repo)
        git_repository_free(m_repo);
}

bool CStationHistory::Open(QString* error) {
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // A second Open on an open history does nothing and succeeds.
    if (m_repo)
        return true;
    const QByteArray path = QFile::encodeName(m_root);
    // A working repository has .git in the root, a bare one has HEAD directly in it; NO_SEARCH
    // keeps libgit2 from opening a repository in a parent folder instead.
    if (QDir(m_root).exists(QStringLiteral(".git")) || QFileInfo(m_root + "/HEAD").isFile()) {
        if (git_repository_open_ext(&m_repo, path.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH,
                                    nullptr) != 0) {
            // Cleared so that IsOpen and later calls see no repository.
            m_repo = nullptr;
            return fail(GitErrorText(
                QStringLiteral("The station history %1 cannot be opened").arg(m_root)));
        }
        return true;
    }
    // The folder is created only when no repository was found at the root.
    if (!MakePrivateFolder(m_root))
        return fail(QStringLiteral("The station history folder %1 cannot be created.").arg(m_root));
    // Flags 0 give a non-bare repository whose working tree is m_root.
    if (git_repository_init(&m_repo, path.constData(), 0) != 0) {
        m_repo = nullptr;
        return fail(
            GitErrorText(QStringLiteral("The station history %1 cannot be created").arg(m_root)));
    }
    // The first commit holds the attributes, so that no checkout of any
    // later commit converts a line end.
    git_oid blob;
    git_oid tree;
    git_oid commit;
    git_treebuilder* raw = nullptr;
    // sizeof kAttributes - 1 leaves out the terminating zero, so the blob holds exactly the 8
    // bytes of the line.
    int rc = git_blob_create_from_buffer(&blob, m_repo, kAttributes, sizeof kAttributes - 1);
    if (rc == 0)
        rc = git_treebuilder_new(&raw, m_repo, nullptr);
    BuilderPtr builder(raw);
    if (rc == 0)
        rc = git_treebuilder_insert(nullptr, raw, ".gitattributes", &blob, GIT_FILEMODE_BLOB);
    if (rc == 0)
        rc = git_treebuilder_write(&tree, raw);
    git_tree* treeObj = nullptr;
    if (rc == 0)
        rc = git_tree_lookup(&treeObj, m_repo, &tree);
    TreePtr treePtr(treeObj);
    // m_repo is already set here, so the author comes from the repository's configuration or the
    // account, not from the branch that opens the default configuration directly.
    const HistoryAuthor author = DefaultAuthor();
    git_signature* sig = nullptr;
    if (rc == 0)
        rc = git_signature_now(&sig, author.name.toUtf8().constData(),
                               author.email.toUtf8().constData());
    SignaturePtr sigPtr(sig);
    if (rc == 0)
        rc = git_commit_create(&commit, m_repo, "HEAD", sig, sig, nullptr,
                               "Start the station history\n", treeObj, 0, nullptr);
    // The checkout writes .gitattributes to the working tree. On any failure the repository is
    // freed and m_repo cleared, so a later Open starts over and finds the repository already made.
    if (rc != 0 || !CheckOutHead(error)) {
        const QString text =
            GitErrorText(QStringLiteral("The station history %1 cannot be created").arg(m_root));
        git_repository_free(m_repo);
        m_repo = nullptr;
        return fail(text);
    }
    return true;
}

bool CStationHistory::CheckOutHead(QString* error) {
    git_checkout_options options;
    git_checkout_options_init(&options, GIT_CHECKOUT_OPTIONS_VERSION);
    // FORCE makes files and index entries that differ from the head match it, so any edit made by
    // hand in the history folder is overwritten.
    options.checkout_strategy = GIT_CHECKOUT_FORCE;
    if (git_checkout_head(m_repo, &options) != 0) {
        if (error)
            *error = GitErrorText(QStringLiteral("The station history's files cannot be written"));
        return false;
    }
    return true;
}

HistoryAuthor CStationHistory::DefaultAuthor() const {
    HistoryAuthor author;
    git_signature* sig = nullptr;
    if (m_repo && git_signature_default(&sig, m_repo) == 0) {
        SignaturePtr owned(sig);
        return {QString::fromUtf8(sig->name), QString::fromUtf8(sig->email)};
    }
    // Only before the repository exists; once it exists but yields no identity, the account
    // fallback follows directly.
    if (!m_repo) {
        // Before the repository exists: the user's own git configuration.
        git_config* config = nullptr;
        if (git_config_open_default(&config) == 0) {
            git_buf name = GIT_BUF_INIT;
            git_buf email = GIT_BUF_INIT;
            // Both user.name and user.email must be set; one of them alone is ignored.
            if (git_config_get_string_buf(&name, config, "user.name") == 0 &&
                git_config_get_string_buf(&email, config, "user.email") == 0)
                author = {QString::fromUtf8(name.ptr), QString::fromUtf8(email.ptr)};
            git_buf_dispose(&name);
            git_buf_dispose(&email);
            git_config_free(config);
            if (!author.name.isEmpty())
                return author;
        }
    }
    // Fallback: the name is the GECOS full name, else the login, else "unknown"; the email is
    // login@host, e.g. "tech@bench3".
    const passwd* pw = getpwuid(getuid());
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : qEnvironmentVariable("USER");
    // host is zero-filled and gethostname gets one byte less, so the name stays terminated even
    // when it is cut short.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    author.name = FullName(pw);
    if (author.name.isEmpty())
        author.name = user.isEmpty() ? QStringLiteral("unknown") : user;
    author.email = (user.isEmpty() ? QStringLiteral("unknown") : user) + QLatin1Char('@') +
                   QString::fromLocal8Bit(host);
    return author;
}

RecordResult CStationHistory::Record(const HistoryRecord& record, const HistoryAuthor& author) {
    RecordResult result;
    const auto fail = [&](const QString& what) {
        result.status = RecordStatus::Failed;
        result.error = GitErrorText(what);
        return result;
    };
    // A failed lazy Open returns status Failed with Open's message in error.
    if (!m_repo && !Open(&result.error))
        return result;
    // status is still its default, Failed, for this return.
    if (record.serialNumber.isEmpty()) {
        result.error = QStringLiteral("The logger's serial number is not known.");
        return result;
    }
    const QString folder = BackupFolderName(record.serialNumber);
    const QString path = HistoryFilePath(record.serialNumber);
    const QByteArray pathBytes = path.toUtf8();

    // The blob is written first so that its id can be compared with the head's entry; identical
    // bytes give the same id.
    git_oid blob;
    if (git_blob_create_from_buffer(&blob, m_repo, record.script.constData(),
                                    size_t(record.script.size())) != 0)
        return fail(QStringLiteral("The configuration cannot be stored in the station history"));

    int headCode = 0;
    const CommitPtr head = HeadCommit(m_repo, &headCode);
    // A missing HEAD and an unborn branch both mean this is the first record; any other failure
    // stops here.
    if (!head && headCode != GIT_ENOTFOUND && headCode != GIT_EUNBORNBRANCH)
        return fail(QStringLiteral("The station history's head cannot be read"));
    git_tree* rootRaw = nullptr;
    if (head && git_commit_tree(&rootRaw, head.get()) != 0)
        return fail(QStringLiteral("The station history's head cannot be read"));
    const TreePtr root(rootRaw);

    // Subtrees as they are at the head, where they exist.
    TreePtr loggers;
    TreePtr logger;
    if (root) {
        git_tree_entry* raw = nullptr;
        if (git_tree_entry_bypath(&raw, root.get(), pathBytes.constData()) == 0) {
            const EntryPtr entry(raw);
            // With commitUnchanged the same blob is put back, so the new tree equals the head's
            // and the commit changes no file.
            if (git_oid_equal(git_tree_entry_id(entry.get()), &blob) && !record.commitUnchanged) {
                result.status = RecordStatus::Unchanged;
                return result;
            }
        }
        // The existing loggers/ tree and the logger's own folder become the builders' sources, so
        // other loggers and other files in this folder are kept; an entry of that name that is not
        // a tree is ignored and later replaced.
        if (const git_tree_entry* e = git_tree_entry_byname(root.get(), "loggers");
            e && git_tree_entry_type(e) == GIT_OBJECT_TREE) {
            git_tree* t = nullptr;
            if (git_tree_lookup(&t, m_repo, git_tree_entry_id(e)) != 0)
                return fail(QStringLiteral("The station history cannot be read"));
            loggers.reset(t);
        }
        if (loggers) {
            if (const git_tree_entry* e =
                    git_tree_entry_byname(loggers.get(), folder.toUtf8().constData());
                e && git_tree_entry_type(e) == GIT_OBJECT_TREE) {
                git_tree* t = nullptr;
                if (git_tree_lookup(&t, m_repo, git_tree_entry_id(e)) != 0)
                    return fail(QStringLiteral("The station history cannot be read"));
                logger.reset(t);
            }
        }
    }

    // New trees from the inside out: the logger's folder, loggers/, the root.
    const auto build = [&](git_tree* source, const char* name, const git_oid* id,
                           git_filemode_t mode, git_oid* out) {
        git_treebuilder* raw = nullptr;
        if (git_treebuilder_new(&raw, m_repo, source) != 0)
            return false;
        const BuilderPtr builder(raw);
        return git_treebuilder_insert(nullptr, raw, name, id, mode) == 0 &&
               git_treebuilder_write(out, raw) == 0;
    };
    git_oid loggerTree;
    git_oid loggersTree;
    git_oid rootTree;
    // Each tree's id is needed by the one outside it, so the order is fixed: logger folder, then
    // loggers/, then the root.
    if (!build(logger.get(), "config.txt", &blob, GIT_FILEMODE_BLOB, &loggerTree) ||
        !build(loggers.get(), folder.toUtf8().constData(), &loggerTree, GIT_FILEMODE_TREE,
               &loggersTree) ||
        !build(root.get(), "loggers", &loggersTree, GIT_FILEMODE_TREE, &rootTree))
        return fail(QStringLiteral("The station history's tree cannot be written"));
    git_tree* treeRaw = nullptr;
    if (git_tree_lookup(&treeRaw, m_repo, &rootTree) != 0)
        return fail(QStringLiteral("The station history's tree cannot be read"));
    const TreePtr tree(treeRaw);

    // An invalid when means now, in local time. offsetFromUtc is in seconds and libgit2 wants
    // minutes: 3600 gives 60.
    const QDateTime when = record.when.isValid() ? record.when : QDateTime::currentDateTime();
    git_signature* sigRaw = nullptr;
    if (git_signature_new(&sigRaw, author.name.toUtf8().constData(),
                          author.email.toUtf8().constData(), when.toSecsSinceEpoch(),
                          when.offsetFromUtc() / 60) != 0)
        return fail(QStringLiteral("The author '%1 <%2>' cannot sign the station history")
                        .arg(author.name, author.email));
    const SignaturePtr sig(sigRaw);

    // The message is the subject, a blank line, the trailers with empty values dropped, and Logger
    // last: "Retrieve\n\nTask: Retrieve\nLogger: 1234\n".
    QString message = record.subject.trimmed() + QStringLiteral("\n\n");
    for (const auto& [key, value] : record.trailers) {
        if (!value.isEmpty())
            message += key + QStringLiteral(": ") + value + QLatin1Char('\n');
    }
    message += QStringLiteral("Logger: ") + record.serialNumber + QLatin1Char('\n');

    git_oid commit;
    // On the first record head is null and the parent count is 0, so the null entry is never read.
    const git_commit* parents[] = {head.get()};
    if (git_commit_create(&commit, m_repo, "HEAD", sig.get(), sig.get(), nullptr,
                          message.toUtf8().constData(), tree.get(), head ? 1 : 0, parents) != 0)
        return fail(QStringLiteral("The station history's commit cannot be written"));

    // The index entry gets the previous head's id (null on the first commit), the new id and the
    // fields Loggers and Versions read back; only the subject's first line is kept.
    AppendToHistoryIndex(m_repo, head ? git_commit_id(head.get()) : nullptr, &commit,
                         {OidText(&commit), when, record.serialNumber, TaskOf(record), author.name,
                          record.subject.trimmed().section(QLatin1Char('\n'), 0, 0)});

    // Index and working tree follow for this one file.
    git_checkout_options options;
    git_checkout_options_init(&options, GIT_CHECKOUT_OPTIONS_VERSION);
    // DISABLE_PATHSPEC_MATCH takes the path literally rather than as a pattern, so only this
    // logger's file is written.
    options.checkout_strategy = GIT_CHECKOUT_FORCE | GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
    char* paths[] = {const_cast<char*>(pathBytes.constData())};
    options.paths = {paths, 1};
    if (git_checkout_head(m_repo, &options) != 0) {
        // The commit is in; only the checked-out copy lags behind.
        result.error = GitErrorText(QStringLiteral("The station history's copy of %1 is not "
                                                   "up to date")
                                        .arg(path));
    }
    // Committed even when the checkout failed; error then holds the lag message next to a success
    // status.
    result.status = RecordStatus::Committed;
    result.commitId = OidText(&commit);
    return result;
}

std::optional<std::vector<LoggerHistorySummary>> CStationHistory::Loggers(QString* error) const {
    const auto fail = [&](const QString& what) -> std::optional<std::vector<LoggerHistorySummary>> {
        if (error)
            *error = GitErrorText(what);
        return std::nullopt;
    };
    std::vector<LoggerHistorySummary> list;
    int code = 0;
    const CommitPtr head = HeadCommit(m_repo, &code);
    if (!head)
        return code == GIT_ENOTFOUND || code == GIT_EUNBORNBRANCH
                   ? std::optional(list)
                   : fail(QStringLiteral("The station history cannot be read"));
    git_object* obj = nullptr;
    // A head without loggers/ means no logger has been recorded yet: an empty list, not an error.
    if (git_revparse_single(&obj, m_repo, "HEAD:loggers") != 0)
        return list; // no logger recorded yet
    const GitPtr<git_object, git_object_free> loggersObj(obj);
    if (git_object_type(obj) != GIT_OBJECT_TREE)
        return list;
    const auto* loggers = reinterpret_cast<git_tree*>(obj);

    // folder name -> index in list
    QHash<QString, size_t> byFolder;
    const size_t count = git_tree_entrycount(loggers);
    for (size_t i = 0; i < count; ++i) {
        const git_tree_entry* e = git_tree_entry_byindex(loggers, i);
        // Entries that are not folders, and folders without config.txt, are skipped.
        if (git_tree_entry_type(e) != GIT_OBJECT_TREE)
            continue;
        git_tree* folder = nullptr;
        if (git_tree_lookup(&folder, m_repo, git_tree_entry_id(e)) != 0)
            return fail(QStringLiteral("The station history cannot be read"));
        const TreePtr folderPtr(folder);
        const git_tree_entry* file = git_tree_entry_byname(folder, "config.txt");
        if (!file)
            continue;
        git_blob* blob = nullptr;
        if (git_blob_lookup(&blob, m_repo, git_tree_entry_id(file)) != 0)
            return fail(QStringLiteral("The station history cannot be read"));
        const BlobPtr blobPtr(blob);
        LoggerConfig cfg;
        ParseConfigScript(cfg, QByteArrayView(static_cast<const char*>(git_blob_rawcontent(blob)),
                                              qsizetype(git_blob_rawsize(blob))));
        LoggerHistorySummary summary;
        // The folder name fills serialNumber until the index supplies the serial as recorded;
        // byFolder keeps the folder name as its key.
        summary.serialNumber = QString::fromUtf8(git_tree_entry_name(e));
        summary.name = cfg.System.Name;
        byFolder.insert(summary.serialNumber, list.size());
        list.push_back(summary);
    }

    // The newest commit of each logger.
    const auto commits = LoadHistoryIndex(m_repo, error);
    if (!commits)
        return std::nullopt;
    size_t missing = list.size();
    // Read from the end, the index gives each folder's newest commit first; a filled commitId
    // skips later matches, and the walk stops once every folder has one.
    for (auto it = commits->rbegin(); missing > 0 && it != commits->rend(); ++it) {
        const auto found = byFolder.constFind(BackupFolderName(it->serialNumber));
        if (found == byFolder.constEnd() || !list[*found].commitId.isEmpty())
            continue;
        LoggerHistorySummary& s = list[*found];
        s.serialNumber = it->serialNumber;
        s.commitId = it->id;
        s.when = it->when;
        s.task = it->task;
        s.author = it->author;
        --missing;
    }
    // A plain string comparison: "10" sorts before "9".
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return a.serialNumber < b.serialNumber; });
    return list;
}

std::optional<std::vector<HistoryVersion>> CStationHistory::Versions(const QString& serialNumber,
                                                                     QString* error) const {
    std::vector<HistoryVersion> list;
    int code = 0;
    const CommitPtr head = HeadCommit(m_repo, &code);
    if (!head) {
        if (code == GIT_ENOTFOUND || code == GIT_EUNBORNBRANCH)
            return list;
        if (error)
            *error = GitErrorText(QStringLiteral("The station history cannot be read"));
        return std::nullopt;
    }
    const QString folder = BackupFolderName(serialNumber);
    const auto commits = LoadHistoryIndex(m_repo, error);
    if (!commits)
        return std::nullopt;
    for (auto it = commits->rbegin(); it != commits->rend(); ++it) {
        // Compared through BackupFolderName, so every spelling of a serial that maps to this
        // folder counts as this logger.
        if (BackupFolderName(it->serialNumber) != folder)
            continue;
        HistoryVersion v;
        v.commitId = it->id;
        // The short id is the first 8 hex digits of the full id.
        v.shortId = v.commitId.left(8);
        v.when = it->when;
        v.author = it->author;
        v.subject = it->subject;
        v.task = it->task;
        list.push_back(v);
    }
    return list;
}

QString CStationHistory::ResolveCommit(const QString& rev, QString* error) const {
    git_object* obj = nullptr;
    // An empty rev means HEAD; "^{commit}" peels a tag to its commit and rejects a rev naming a
    // tree or blob, e.g. "HEAD~2" becomes "HEAD~2^{commit}".
    const QByteArray revspec =
        (rev.isEmpty() ? QStringLiteral("HEAD") : rev).toUtf8() + "^{commit}";
    if (git_revparse_single(&obj, m_repo, revspec.constData()) != 0) {
        if (error)
            *error = QStringLiteral("'%1' names no version in the station history.").arg(rev);
        return {};
    }
    const ObjectPtr owned(obj);
    return OidText(git_object_id(obj));
}

std::optional<QByteArray> CStationHistory::FileAt(const QString& serialNumber, const QString& rev,
                                                  QString* error) const {
    // Resolving first lets the message tell a rev that names no version from a logger with no file
    // there.
    const QString commit = ResolveCommit(rev, error);
    if (commit.isEmpty())
        return std::nullopt;
    git_object* obj = nullptr;
    // "<full id>:loggers/<folder>/config.txt" names the blob at that path in that commit's tree.
    const QByteArray revspec = (commit + QLatin1Char(':') + HistoryFilePath(serialNumber)).toUtf8();
    if (git_revparse_single(&obj, m_repo, revspec.constData()) != 0 ||
        git_object_type(obj) != GIT_OBJECT_BLOB) {
        if (obj)
            git_object_free(obj);
        if (error)
            *error = QStringLiteral("The station history holds no configuration of logger %1 in "
                                    "version %2.")
                         .arg(serialNumber, rev.isEmpty() ? QStringLiteral("HEAD") : rev);
        return std::nullopt;
    }
    const ObjectPtr owned(obj);
    const auto* blob = reinterpret_cast<git_blob*>(obj);
    // The bytes are copied out before owned frees the blob.
    return QByteArray(static_cast<const char*>(git_blob_rawcontent(blob)),
                      qsizetype(git_blob_rawsize(blob)));
}

} // namespace corvina
