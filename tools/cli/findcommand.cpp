#include "findcommand.h"

#include "activity.h"
#include "jsonoutput.h"
#include "jsonreports.h"
#include "portlease.h"
#include "speedfinder.h"

#include <QRegularExpression>

#include <cstdio>
#include <optional>

namespace corvina {

namespace {

class CQuietHost : public CTaskHost {
public:
    void SetProgress(int) override {}
    void ShowError(const QString&, const QString&) override {}
};

int FindUsage(const QString& problem) {
    std::fprintf(stderr,
                 "corvinasetup-cli: %s\nusage: corvinasetup-cli find --port COMn [--json]\n",
                 qPrintable(problem));
    return 64;
}

} // namespace

int FindSpeed(const QStringList& arguments) {
    QStringList args = arguments;
    const bool json = TakeJsonFlag(args);
    QString port;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--port") && i + 1 < args.size())
            port = args[++i];
        else
            return FindUsage(QStringLiteral("find does not take '%1'").arg(args[i]));
    }
    static const QRegularExpression kPort(QStringLiteral("^COM[0-9]{1,3}$"));
    if (!kPort.match(port).hasMatch())
        return FindUsage(port.isEmpty()
                             ? QStringLiteral("find needs --port COMn")
                             : QStringLiteral("'%1' is no port name such as COM3").arg(port));
    std::optional<CPortLease> lease = CPortLease::Take(kActivityRetrieve);
    CQuietHost host;
    CCommandExchange exchange(theSerialPort);
    const SpeedSearch search = FindLoggerSpeed(port, LinkPanelSpeeds(), host, exchange);
    const bool found = !search.found.isEmpty();
    const QString message =
        found ? QStringLiteral("the logger on %1 answers at %2 bit/s").arg(port, search.found)
        : !search.failure.isEmpty() ? search.failure
                                    : QStringLiteral("no answer from a logger on %1 at %2 bit/s")
                                          .arg(port, search.tried.join(QStringLiteral(", ")));
    const int result = found ? 0 : search.result;
    if (json)
        PrintJson(FindJson(port, search, result, message));
    else if (found)
        std::printf("%s\n", qPrintable(search.found));
    std::fprintf(stderr, "corvinasetup-cli: %s\n", qPrintable(message));
    return result;
}

} // namespace corvina
