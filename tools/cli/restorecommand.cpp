#include "restorecommand.h"

#include "historycommand.h"

#include <cstdio>

namespace corvina {

int Restore(const QStringList& arguments, RestoreSender send) {
    QStringList args = arguments;
    if (args.size() < 2 || args[0].startsWith(QLatin1String("--")) ||
        args[1].startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "corvinasetup-cli: restore takes SN, REV and --port COMn\n");
        return 64;
    }
    const QString sn = args.takeFirst();
    const QString rev = args.takeFirst();
    QStringList rest = args;
    HistoryChoice choice;
    QString problem;
    if (!TakeHistoryOptions(rest, choice, &problem)) {
        std::fprintf(stderr, "corvinasetup-cli: %s\n", qPrintable(problem));
        return 64;
    }
    // --no-history keeps the repository unchanged; the version is still
    // read from the default one.
    choice.off = false;
    const auto script = HistoryVersionFile(choice, sn, rev);
    if (!script)
        return 66;
    return send(sn, *script, args);
}

} // namespace corvina
