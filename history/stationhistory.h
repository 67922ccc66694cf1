// The station history: every configuration a logger held, kept as one file
// per logger in a git repository that the git command reads as any other.
//
// The repository holds loggers/<folder>/config.txt (the folder spelt as the
// backups spell a serial number), the configuration script exactly as a
// retrieve saves it, and a .gitattributes that turns every line-end
// conversion off, so the CR LF of the script survives any checkout. Every
// commit made here touches one logger's file and carries trailers (Task,
// Port, Result, Program, Logger-Clock, Firmware, Logger) that the lists read
// back.
//
// Nothing here runs git: the repository is read and written through libgit2.
// A CStationHistory is used from one thread at a time.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

struct git_repository;

namespace corvina {

// What one job learned that the history keeps: one version of one logger.
struct HistoryRecord {
    QString serialNumber;
    QByteArray script; // the file's bytes, as a retrieve saves them
    QDateTime when;    // the commit's time; invalid for now
    QString subject;   // the message's first line
    // In the order written; the record's own "Logger" trailer is added.
    std::vector<std::pair<QString, QString>> trailers;
    // Commit even when the file is as at the head (the commit then records
    // an event such as a setting of the logger's clock, not a new file).
    bool commitUnchanged = false;
};

struct HistoryAuthor {
    QString name;
    QString email;
};

// One logger of the loggers list, as of the newest commit that changed it.
struct LoggerHistorySummary {
    QString serialNumber;
    QString name; // the configuration's Name at the head
    QString commitId;
    QDateTime when;
    QString task;
    QString author;
};

// One version of a logger, newest first in lists.
struct HistoryVersion {
    QString commitId;
    QString shortId;
    QDateTime when;
    QString author;
    QString subject;
    QString task;
};

enum class RecordStatus { Committed, Unchanged, Failed };

struct RecordResult {
    RecordStatus status = RecordStatus::Failed;
    QString commitId; // Committed: the new commit
    QString error;    // Failed: what went wrong
};

class CStationHistory {
public:
    explicit CStationHistory(QString root);
    ~CStationHistory();
    CStationHistory(const CStationHistory&) = delete;
    CStationHistory& operator=(const CStationHistory&) = delete;

    // Opens the repository at the root folder, creating it (the folder 0700,
    // the .gitattributes committed) when there is none yet. False with a
    // message when the folder or the repository cannot be made or read.
    bool Open(QString* error);
    bool IsOpen() const { return m_repo != nullptr; }
    const QString& Root() const { return m_root; }

    // Commits record.script as the logger's file when it differs from the
    // file at the head; Unchanged (and no commit) when it does not, unless
    // record.commitUnchanged asks for a commit that leaves the file as it is. The
    // working tree and the index follow, so `git status` stays clean.
    RecordResult Record(const HistoryRecord& record, const HistoryAuthor& author);

    // The technician: the repository's or the user's git identity (user.name,
    // user.email), else the account's full name and user@host.
    HistoryAuthor DefaultAuthor() const;

    // Every logger with a file at the head, by serial number, with the newest
    // commit that changed it. Nothing (and a message) when the repository
    // cannot be read; an empty list for a new one.
    std::optional<std::vector<LoggerHistorySummary>> Loggers(QString* error) const;

    // The versions of one logger, newest first.
    std::optional<std::vector<HistoryVersion>> Versions(const QString& serialNumber,
                                                        QString* error) const;

    // The logger's file as of rev (a commit id, a short id, HEAD~2, ...);
    // an empty rev is the head. Nothing, with a message, when rev names no
    // commit or the logger has no file there.
    std::optional<QByteArray> FileAt(const QString& serialNumber, const QString& rev,
                                     QString* error) const;

    // The full id of the commit rev names; empty with a message when none.
    QString ResolveCommit(const QString& rev, QString* error) const;

    // For the sync and import units of this folder.
    git_repository* Repository() const { return m_repo; }
    // Brings the index and the working tree to the head (after a merge).
    bool CheckOutHead(QString* error);

private:
    QString m_root;
    git_repository* m_repo = nullptr;
};

// loggers/<folder>/config.txt for a serial number.
QString HistoryFilePath(const QString& serialNumber);

// $XDG_DATA_HOME/CorvinaSetup/history (~/.local/share/CorvinaSetup/history).
QString DefaultHistoryRoot();

// The last libgit2 error as text, after what.
QString GitErrorText(const QString& what);

// The value of the trailer "key: value" in a commit message; empty when
// the message has none.
QString CommitTrailer(const char* message, const char* key);

// The commit time as a date and time in the commit's own offset.
QDateTime GitTime(long long seconds, int offsetMinutes);

} // namespace corvina
