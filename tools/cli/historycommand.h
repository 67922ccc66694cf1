// The station history from the command line: the history command itself,
// and the recording every logger command does unless told --no-history.
#pragma once

#include "clocksetrecord.h"
#include "historyrecord.h"
#include "loggerjob.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace corvina {

// Where a logger command records: the repository (--history DIR, else the
// default), or nowhere with --no-history.
struct HistoryChoice {
    bool off = false;
    QString root; // empty: DefaultHistoryRoot()
};

// Takes --history DIR and --no-history out of args. False with a message in
// *problem when --history has no folder or both are given.
bool TakeHistoryOptions(QStringList& args, HistoryChoice& choice, QString* problem);

// Records what a finished job learned. Never fails the job: a history that
// cannot be written, or a job that gives no record, is a line on stderr.
// The first use of the default repository takes the backups folder in.
void RecordJob(const HistoryChoice& choice, const JobFacts& facts);

// The keeper that takes a job's backup read into the history before the task
// starts, for a backup the history alone keeps (restore without --backup);
// none with --no-history.
std::function<BackupKept(const LoggerConfig&, const QString&)>
HistoryBackupKeeperOf(const HistoryChoice& choice, JobKind kind);

// Records a setting of the logger's clock (clock --set) as RecordJob does.
void RecordClockSetting(const HistoryChoice& choice, const ClockSettingFacts& facts);

// history [SN [--show REV | --diff REV [REV2]]] | history sync [REMOTE],
// each with [--history DIR]; all but sync take --json (see jsonreports.h). Exit status: 0, 64
// usage, 66 the history or a version cannot be read, 1 (sync) when the remote was not brought in
// step;
// --diff exits as diff does (0 same, 1 different, 2 trouble).
int HistoryCommand(const QStringList& args);

// The configuration script of SN's version REV, for restore. Nothing after a
// message on stderr.
std::optional<QByteArray> HistoryVersionFile(const HistoryChoice& choice, const QString& sn,
                                             const QString& rev);

extern const char* const kHistoryUsage;

} // namespace corvina
