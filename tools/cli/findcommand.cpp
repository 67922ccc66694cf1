#include "findcommand.h"

#include "activity.h"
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
    std::fprintf(stderr, "corvinasetup-cli: %s\nusage: corvinasetup-cli find --port COMn\n",
                 qPrintable(problem));
    return 64;
}

} // namespace

int FindSpeed(const QStringList& args) {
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
    if (!search.found.isEmpty()) {
        std::printf("%s\n", qPrintable(search.found));
        std::fprintf(stderr, "corvinasetup-cli: the logger on %s answers at %s bit/s\n",
                     qPrintable(port), qPrintable(search.found));
        return 0;
    }
    const QString why = !search.failure.isEmpty()
                            ? search.failure
                            : QStringLiteral("no answer from a logger on %1 at %2 bit/s")
                                  .arg(port, search.tried.join(QStringLiteral(", ")));
    std::fprintf(stderr, "corvinasetup-cli: %s\n", qPrintable(why));
    return search.result;
}

} // namespace corvina
