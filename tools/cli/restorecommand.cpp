/*
 * Turns restore's arguments into a send of a history version. SN and REV are taken off the front,
 * the history options pick the repository, and the version's text goes to the RestoreSender with
 * every argument after SN and REV.
 */
#include "restorecommand.h"

#include "historycommand.h"

namespace corvina {

const CommandSpec kRestoreCommand = {
    "restore",
    "SN REV --port COMn [--speed BPS] [--set-time] [--verify [--show-secrets]]\n"
    " [--backup DIR]",
    "send version REV of SN's configuration from the station history\n"
    "as send does, with a backup read of the logger first; a logger\n"
    "with another serial number is refused\n"};

int Restore(const QStringList& arguments, RestoreSender send) {
    QStringList args = arguments;
    // The help is send's options under restore's synopsis.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h")))
        return send({}, {}, {QStringLiteral("--help")});
    // Both leading words must be positional, so 'restore --port COM3' is refused before any option
    // is read.
    if (args.size() < 2 || args[0].startsWith(QLatin1String("--")) ||
        args[1].startsWith(QLatin1String("--")))
        return CCommandLine(kRestoreCommand)
            .UsageError(QStringLiteral("restore takes SN, REV and --port COMn"));
    const QString sn = args.takeFirst();
    const QString rev = args.takeFirst();
    // The history options are taken from a copy. args still holds them when it goes to the sender,
    // which reads them again through the send options.
    QStringList rest = args;
    HistoryChoice choice;
    QString problem;
    if (!TakeHistoryOptions(rest, choice, &problem))
        return CCommandLine(kRestoreCommand).UsageError(problem);
    // --no-history keeps the repository unchanged; the version is still
    // read from the default one.
    choice.off = false;
    const auto script = HistoryVersionFile(choice, sn, rev);
    if (!script)
        return kExitNoInput;
    return send(sn, *script, args);
}

} // namespace corvina
