// Two station histories sharing one bare repository, as two technicians'
// laptops share a team's remote.
#include "historytestsupport.h"

#include "historysync.h"

using namespace corvina;
using namespace corvina::test;

namespace {

// Fixture: one temporary folder holds a bare repository and two station history roots, and each
// root has that bare repository as its origin remote.
class HistorySyncTest : public testing::Test {
protected:
    void SetUp() override {
        // An empty name removes the private global configuration, so no identity set by an earlier
        // test takes part in these commits.
        GitHome().SetIdentity({}, {});
        ASSERT_TRUE(m_Dir.isValid());
        // Bare() is an absolute path, so the repository lands in the temporary folder whatever
        // folder -C names.
        Git(m_Dir.path(), {"init", "-q", "--bare", Bare()});
        for (const QString& root : {RootA(), RootB()}) {
            CStationHistory history(root);
            // Open has to create each repository before git can add a remote to it.
            ASSERT_TRUE(history.Open(nullptr));
            Git(root, {"remote", "add", "origin", Bare()});
        }
    }
    QString Bare() const { return m_Dir.filePath("team.git"); }
    QString RootA() const { return m_Dir.filePath("a"); }
    QString RootB() const { return m_Dir.filePath("b"); }

    // The full commit id with its newline trimmed, so heads of the two roots and the bare
    // repository compare directly.
    static QByteArray Head(const QString& root) {
        return Git(root, {"rev-parse", "HEAD"}).trimmed();
    }
    // merge-base --is-ancestor exits 0 only when the commit is reachable from HEAD; passing &code
    // keeps a nonzero exit from failing the test.
    static bool Holds(const QString& root, const QByteArray& commit) {
        int code = 0;
        Git(root, {"merge-base", "--is-ancestor", QString::fromLatin1(commit), "HEAD"}, &code);
        return code == 0;
    }
    // Each call opens a fresh CStationHistory, so no state held in one object carries over between
    // steps; the empty remote name syncs with origin, as the unreachable-remote test shows.
    static SyncResult Sync(const QString& root, const QString& remote = {}) {
        CStationHistory history(root);
        return SyncHistory(history, remote, kTess);
    }
    // Fails the test, without stopping it, unless a commit was made, and gives the commit id as
    // bytes to compare with git's output.
    static QByteArray Record(const QString& root, const QString& sn, const QByteArray& name,
                             const QDateTime& when) {
        CStationHistory history(root);
        const RecordResult r = history.Record(Version(sn, Script(name), when), kTess);
        EXPECT_EQ(r.status, RecordStatus::Committed) << qPrintable(r.error);
        return r.commitId.toLatin1();
    }

    QTemporaryDir m_Dir;
};

// The days on which stations A and B record the shared logger, and the Name line expected to
// survive the merge.
struct SameLoggerCase {
    const char* name;
    int dayA;
    int dayB;
    QByteArray kept;
};

class HistorySyncSameLoggerTest : public HistorySyncTest,
                                  public testing::WithParamInterface<SameLoggerCase> {};

// Both recorded the same logger (and each another one): after both synced,
// both hold every commit, the same head, and the newer version of the
// shared logger.
TEST_P(HistorySyncSameLoggerTest, KeepsBothLinesAndTheNewerVersion) {
    const SameLoggerCase& c = GetParam();
    // Day(d) is 09:00 and Day(d, 10) is 10:00 of the same day, so on each station the shared
    // logger is recorded before the logger only that station has.
    const QByteArray a1 = Record(RootA(), "12340612", "from A", Day(c.dayA));
    const QByteArray a2 = Record(RootA(), "111", "only A", Day(c.dayA, 10));
    const QByteArray b1 = Record(RootB(), "12340612", "from B", Day(c.dayB));
    const QByteArray b2 = Record(RootB(), "222", "only B", Day(c.dayB, 10));

    // A pushes first; B then has to join A's line with its own, which is where the shared logger
    // collides and why its message names it; the third sync brings B's merge to A.
    SyncResult r = Sync(RootA());
    ASSERT_TRUE(r.ok) << qPrintable(r.message);
    r = Sync(RootB());
    ASSERT_TRUE(r.ok) << qPrintable(r.message);
    EXPECT_TRUE(r.message.contains("12340612")) << qPrintable(r.message);
    r = Sync(RootA());
    ASSERT_TRUE(r.ok) << qPrintable(r.message);

    EXPECT_EQ(Head(RootA()), Head(RootB()));
    EXPECT_EQ(Head(Bare()), Head(RootA()));
    for (const QString& root : {RootA(), RootB()}) {
        for (const QByteArray& commit : {a1, a2, b1, b2})
            EXPECT_TRUE(Holds(root, commit)) << qPrintable(root) << " " << commit.constData();
        // The committed file and the checked-out file are both checked, and status must be clean,
        // so the merge updated the working tree as well as the commit.
        EXPECT_EQ(Git(root, {"show", "HEAD:loggers/12340612/config.txt"}), Script(c.kept));
        EXPECT_EQ(Git(root, {"show", "HEAD:loggers/111/config.txt"}), Script("only A"));
        EXPECT_EQ(Git(root, {"show", "HEAD:loggers/222/config.txt"}), Script("only B"));
        EXPECT_EQ(Git(root, {"status", "--porcelain"}), "");
        QFile file(root + "/loggers/12340612/config.txt");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), Script(c.kept));
    }
    // Exactly one merge: B's sync made it and A's last sync took it over without merging again.
    EXPECT_EQ(Git(RootA(), {"rev-list", "--merges", "--count", "HEAD"}), "1\n");
    // The list names the shared logger once, with its newest change.
    CStationHistory history(RootA());
    ASSERT_TRUE(history.Open(nullptr));
    const auto versions = history.Versions("12340612", nullptr);
    ASSERT_TRUE(versions);
    EXPECT_EQ(versions->size(), 2u);
}

// TheirsIsNewer dates B's version a day later, so A's own version loses; OursIsNewer swaps the
// days, so the newer recorded time wins whichever side merges.
const SameLoggerCase kSameLoggerCases[] = {
    {"TheirsIsNewer", 1, 2, "from B"},
    {"OursIsNewer", 2, 1, "from A"},
};
// The empty prefix and the lambda name each instance by its case name alone.
INSTANTIATE_TEST_SUITE_P(, HistorySyncSameLoggerTest, testing::ValuesIn(kSameLoggerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistorySyncTest, AnUnreachableRemoteKeepsEveryLocalCommit) {
    const QByteArray mine = Record(RootA(), "12340612", "mine", Day(1));
    // A remote path that does not exist makes the sync fail, yet HEAD stays at the local commit
    // and the working tree stays clean.
    Git(RootA(), {"remote", "set-url", "origin", m_Dir.filePath("gone.git")});
    const SyncResult r = Sync(RootA());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("cannot be reached")) << qPrintable(r.message);
    EXPECT_EQ(Head(RootA()), mine);
    EXPECT_EQ(Git(RootA(), {"status", "--porcelain"}), "");
}

TEST_F(HistorySyncTest, RefusesAnUnencryptedRemoteAndANameWithoutRemote) {
    // An http remote is refused with its URL in the message; an unknown remote name gives a
    // message holding the git command that would add it.
    Git(RootA(), {"remote", "add", "plain", "http://example.org/team.git"});
    SyncResult r = Sync(RootA(), "plain");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("http://example.org/team.git")) << qPrintable(r.message);
    r = Sync(RootA(), "nosuchremote");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("remote add nosuchremote")) << qPrintable(r.message);
}

TEST_F(HistorySyncTest, ARemoteAheadIsTakenOver) {
    Record(RootA(), "12340612", "from A", Day(1));
    ASSERT_TRUE(Sync(RootA()).ok);
    // B has nothing of its own beyond its first commit: it merges once,
    // then A takes that merge over without another.
    ASSERT_TRUE(Sync(RootB()).ok);
    ASSERT_TRUE(Sync(RootA()).ok);
    Record(RootA(), "12340612", "again A", Day(3));
    ASSERT_TRUE(Sync(RootA()).ok);
    // The count before B's last sync: B has no new commit of its own, so it only moves to A's one
    // new commit and the count rises by exactly one.
    const QByteArray before = Git(RootB(), {"rev-list", "--count", "HEAD"});
    ASSERT_TRUE(Sync(RootB()).ok);
    EXPECT_EQ(Head(RootB()), Head(RootA()));
    EXPECT_EQ(Git(RootB(), {"rev-list", "--count", "HEAD"}).trimmed().toInt(),
              before.trimmed().toInt() + 1);
    EXPECT_EQ(Git(RootB(), {"show", "HEAD:loggers/12340612/config.txt"}), Script("again A"));
}

} // namespace
