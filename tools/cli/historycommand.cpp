/*
 * Implements the history command and the helpers that logger commands use to record into the
 * station history. HistoryCommand strips --json and the history options first. It then either
 * syncs with a remote, or parses SN, --show and --diff and dispatches to one of four readers:
 * loggers, versions, one version's file, or the differences between two versions. The recording
 * helpers do nothing under --no-history, and otherwise pass on whether the default repository is
 * the one in use. Each reader prints tab-separated lines or one JSON document.
 */
#include "historycommand.h"

#include "configbackup.h"
#include "exitcodes.h"
#include "historybackup.h"
#include "historydiff.h"
#include "historyjob.h"
#include "historysync.h"
#include "jsonoutput.h"
#include "jsonreports.h"
#include "stationhistory.h"

#include <QDir>

#include <cstdio>

namespace corvina {

// The usage entries of the history and restore commands: each form on its own line, with its
// description indented below.
const char* const kHistoryUsage =
    "  history [--history DIR] [--json]\n"
    "                   list the loggers of the station history: serial number, Name,\n"
    "                   time and task of the last change\n"
    "  history SN [--show REV | --diff REV [REV2]] [--history DIR] [--json]\n"
    "                   list SN's versions, newest first: id, time, author, what happened;\n"
    "                   --show prints version REV's file, --diff the fields that differ\n"
    "                   from REV to REV2 (the newest unless given) as diff does, secrets\n"
    "                   masked; --json prints each as one JSON document, with the\n"
    "                   logger's clock offset each read measured and its drift\n"
    "  history sync [REMOTE] [--history DIR]\n"
    "                   fetch from REMOTE (origin unless given), merge and push\n"
    "  restore SN REV --port COMn [--speed BPS] [--verify]\n"
    "                   send version REV of SN's configuration as send does, with a backup\n"
    "                   read of the logger first\n";

namespace {

// Short names for the shared exit statuses used in this file.
constexpr int kOk = kExitOk;
constexpr int kUsage = kExitUsage;
constexpr int kNoInput = kExitNoInput;

// Writes "corvinasetup-cli: TEXT" to standard error.
void Say(const QString& text) {
    std::fprintf(stderr, "corvinasetup-cli: %s\n", qPrintable(text));
}

// An empty root means the default repository.
QString RootOf(const HistoryChoice& choice) {
    return choice.root.isEmpty() ? DefaultHistoryRoot() : choice.root;
}

// Opens the history for reading: a repository that does not exist yet is
// not created by a list.
bool OpenExisting(CStationHistory& history, QString* error) {
    // The message names the root, so the user sees which folder was looked for.
    if (!QDir(history.Root()).exists()) {
        *error = QStringLiteral("There is no station history at %1 yet.").arg(history.Root());
        return false;
    }
    return history.Open(error);
}

// The time is shown to the minute, without seconds.
QString TimeText(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

int ListLoggers(CStationHistory& history, bool json) {
    QString error;
    const auto loggers = history.Loggers(&error);
    if (!loggers) {
        Say(error);
        return kNoInput;
    }
    if (json)
        return PrintJson(HistoryLoggersJson(history.Root(), *loggers)) ? kOk : 1;
    for (const LoggerHistorySummary& s : *loggers)
        std::printf("%s\t%s\t%s\t%s\n", qPrintable(s.serialNumber), qPrintable(s.name),
                    qPrintable(TimeText(s.when)), qPrintable(s.task));
    return kOk;
}

int ListVersions(CStationHistory& history, const QString& sn, bool json) {
    QString error;
    const auto versions = history.Versions(sn, &error);
    if (!versions) {
        Say(error);
        return kNoInput;
    }
    // A logger with no versions is also reported as unreadable input (66), not as an empty
    // success.
    if (versions->empty()) {
        Say(QStringLiteral("The station history holds no version of logger %1.").arg(sn));
        return kNoInput;
    }
    if (json)
        return PrintJson(HistoryVersionsJson(sn, *versions, VersionClocks(history, *versions)))
                   ? kOk
                   : 1;
    for (const HistoryVersion& v : *versions)
        std::printf("%s\t%s\t%s\t%s\n", qPrintable(v.shortId), qPrintable(TimeText(v.when)),
                    qPrintable(v.author), qPrintable(v.subject));
    return kOk;
}

int Show(CStationHistory& history, const QString& sn, const QString& rev, bool json) {
    QString error;
    const auto file = history.FileAt(sn, rev, &error);
    if (!file) {
        Say(error);
        return kNoInput;
    }
    if (json)
        return PrintJson(HistoryFileJson(sn, rev, history.ResolveCommit(rev, &error), *file)) ? kOk
                                                                                              : 1;
    // The version's bytes are written unchanged, with no newline added.
    std::fwrite(file->constData(), 1, size_t(file->size()), stdout);
    return kOk;
}

int Diff(CStationHistory& history, const QString& sn, const QString& first, const QString& second,
         bool json) {
    QString error;
    const auto a = history.FileAt(sn, first, &error);
    // The second version is only read when the first was, so error keeps the first failure's
    // message.
    const auto b = a ? history.FileAt(sn, second, &error) : std::nullopt;
    if (!a || !b) {
        Say(error);
        return kDiffTrouble;
    }
    const auto differences = HistoryDifferences(*a, *b);
    if (json) {
        const RevisionPairClock clocks = ClocksOfRevisions(history, sn, first, second);
        // JSON output exits 0 when the versions are the same, 1 when they differ, and 2 when
        // printing fails, the same values as kDiffSame, kDiffDifferent and kDiffTrouble.
        return PrintJson(HistoryDiffJson(sn, clocks, differences)) ? (differences.empty() ? 0 : 1)
                                                                   : 2;
    }
    for (const FieldDifference& d : differences)
        std::printf("%s\n", qPrintable(DifferenceLine(d)));
    return differences.empty() ? kDiffSame : kDiffDifferent;
}

} // namespace

// Removes both options wherever they appear and keeps the other words in order; i only advances
// past a word that is kept. A later --history overwrites an earlier root. The exclusion check runs
// after the scan, so the order of the two options does not matter. A missing, empty or
// "--"-prefixed value is refused, e.g. "--history --json" fails.
bool TakeHistoryOptions(QStringList& args, HistoryChoice& choice, QString* problem) {
    bool named = false;
    for (qsizetype i = 0; i < args.size();) {
        if (args[i] == QLatin1String("--no-history")) {
            choice.off = true;
            args.removeAt(i);
        } else if (args[i] == QLatin1String("--history")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty() ||
                args[i + 1].startsWith(QLatin1String("--"))) {
                *problem = QStringLiteral("--history needs a folder");
                return false;
            }
            choice.root = args[i + 1];
            named = true;
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (named && choice.off) {
        *problem = QStringLiteral("--history and --no-history exclude each other");
        return false;
    }
    return true;
}

void RecordJob(const HistoryChoice& choice, const JobFacts& facts) {
    if (choice.off)
        return;
    // Only the default repository is the program's, whose backups it takes in.
    const JobRecordOutcome outcome =
        RecordJobInHistory(RootOf(choice), facts, choice.root.isEmpty());
    // A warning may span several lines; each non-empty line gets its own "history:" prefix.
    for (const QString& line : outcome.warning.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        Say(QStringLiteral("history: %1").arg(line));
}

std::function<BackupKept(const LoggerConfig&, const QString&)>
HistoryBackupKeeperOf(const HistoryChoice& choice, JobKind kind) {
    // An empty function means no keeper at all.
    if (choice.off)
        return {};
    return HistoryBackupKeeper(RootOf(choice), kind, choice.root.isEmpty());
}

void RecordClockSetting(const HistoryChoice& choice, const ClockSettingFacts& facts) {
    if (choice.off)
        return;
    const JobRecordOutcome outcome = RecordClockSettingInHistory(RootOf(choice), facts);
    for (const QString& line : outcome.warning.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        Say(QStringLiteral("history: %1").arg(line));
}

std::optional<QByteArray> HistoryVersionFile(const HistoryChoice& choice, const QString& sn,
                                             const QString& rev) {
    // The repository is only opened if it exists, so restore never creates one.
    CStationHistory history(RootOf(choice));
    QString error;
    if (!OpenExisting(history, &error)) {
        Say(error);
        return std::nullopt;
    }
    auto file = history.FileAt(sn, rev, &error);
    if (!file)
        Say(error);
    return file;
}

int HistoryCommand(const QStringList& arguments) {
    QStringList args = arguments;
    const bool json = TakeJsonFlag(args);
    HistoryChoice choice;
    QString problem;
    // --no-history is parsed like the other options but then refused as a usage error.
    if (!TakeHistoryOptions(args, choice, &problem) || choice.off) {
        Say(choice.off ? QStringLiteral("history does not take --no-history") : problem);
        return kUsage;
    }
    CStationHistory history(RootOf(choice));
    QString error;

    // sync is only recognised as the first word left after the options have been removed.
    if (!args.isEmpty() && args.first() == QLatin1String("sync")) {
        if (json) {
            Say(QStringLiteral("history sync does not take --json"));
            return kUsage;
        }
        // For example, "sync origin" passes, while "sync origin more" and "sync --x" are usage
        // errors; args.value(1) is empty when no remote follows.
        if (args.size() > 2 || (args.size() == 2 && args[1].startsWith(QLatin1String("--")))) {
            Say(QStringLiteral("history sync takes at most the name of a remote"));
            return kUsage;
        }
        if (!OpenExisting(history, &error)) {
            Say(error);
            return kNoInput;
        }
        const SyncResult result = SyncHistory(history, args.value(1), history.DefaultAuthor());
        Say(result.message);
        return result.ok ? kOk : kExitNotInStep;
    }

    QString sn;
    QString show;
    QStringList diff;
    bool showing = false;
    bool diffing = false;
    // Consumes words in order. --show takes exactly the next word, and --diff takes up to two
    // following words that do not start with "--". The first other word is the serial number. For
    // example, "history 123 --diff a1 b2 c3" gives diff a1 and b2, and c3 then fails as a second
    // serial number.
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--show")) {
            if (args.isEmpty() || args.first().startsWith(QLatin1String("--"))) {
                Say(QStringLiteral("--show needs a version"));
                return kUsage;
            }
            showing = true;
            show = args.takeFirst();
        } else if (arg == QLatin1String("--diff")) {
            diffing = true;
            while (!args.isEmpty() && !args.first().startsWith(QLatin1String("--")) &&
                   diff.size() < 2)
                diff << args.takeFirst();
            if (diff.isEmpty()) {
                Say(QStringLiteral("--diff needs a version"));
                return kUsage;
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            Say(QStringLiteral("history does not take %1").arg(arg));
            return kUsage;
        } else if (sn.isEmpty()) {
            sn = arg;
        } else {
            Say(QStringLiteral("history takes one serial number"));
            return kUsage;
        }
    }
    if ((showing || diffing) && sn.isEmpty()) {
        Say(QStringLiteral("--show and --diff need a serial number"));
        return kUsage;
    }
    if (showing && diffing) {
        Say(QStringLiteral("--show and --diff exclude each other"));
        return kUsage;
    }
    if (!OpenExisting(history, &error)) {
        Say(error);
        // --diff keeps diff(1)'s trouble status even when the history cannot be opened.
        return diffing ? kDiffTrouble : kNoInput;
    }
    if (sn.isEmpty())
        return ListLoggers(history, json);
    if (showing)
        return Show(history, sn, show, json);
    if (diffing)
        return Diff(history, sn, diff[0], diff.value(1), json);
    return ListVersions(history, sn, json);
}

} // namespace corvina
