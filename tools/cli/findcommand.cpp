#include "findcommand.h"

#include "activity.h"
#include "portlease.h"
#include "speedfinder.h"

#include <cstdio>
#include <optional>

namespace corvina {

namespace {

class CQuietHost : public CTaskHost {
public:
    void SetProgress(int) override {}
    void ShowError(const QString&, const QString&) override {}
};

} // namespace

const CommandSpec kFindCommand = {
    "find", "--port COMn",
    "find the bit rate the logger answers at: the service-mode handshake\n"
    "alone at each bit rate of the link panel's list; prints the one\n"
    "that answers\n"};

int FindSpeed(const QStringList& args) {
    CCommandLine line(kFindCommand);
    line.AddLinkOptions(0);
    if (const auto done = line.Parse(args))
        return *done;
    if (!line.Positional().isEmpty())
        return line.UsageError(
            QStringLiteral("find does not take '%1'").arg(line.Positional().first()));
    QString problem;
    const std::optional<LinkArguments> link = line.Link(&problem);
    if (!link)
        return line.UsageError(problem);
    const QString port = link->port;
    std::optional<CPortLease> lease = CPortLease::Take(kActivityRetrieve);
    CQuietHost host;
    CCommandExchange exchange(theSerialPort);
    const SpeedSearch search = FindLoggerSpeed(port, LinkPanelSpeeds(), host, exchange);
    if (!search.found.isEmpty()) {
        std::printf("%s\n", qPrintable(search.found));
        std::fprintf(stderr, "corvinasetup-cli: the logger on %s answers at %s bit/s\n",
                     qPrintable(port), qPrintable(search.found));
        return kExitOk;
    }
    const QString why = !search.failure.isEmpty()
                            ? search.failure
                            : QStringLiteral("no answer from a logger on %1 at %2 bit/s")
                                  .arg(port, search.tried.join(QStringLiteral(", ")));
    std::fprintf(stderr, "corvinasetup-cli: %s\n", qPrintable(why));
    return search.result;
}

} // namespace corvina
