/*
 * Runs the find command, which reads --port only and takes no --speed or --log. It takes the port
 * lease for a retrieve activity, then lets FindLoggerSpeed try the link panel's bit rates over the
 * serial port's exchange with a quiet task host. One message is built from the search and always
 * goes to standard error. Standard output gets the found rate, or the JSON document when --json is
 * set, even when nothing answered.
 */
#include "findcommand.h"

#include "activity.h"
#include "jsonoutput.h"
#include "jsonreports.h"
#include "portlease.h"
#include "speedfinder.h"

#include <cstdio>
#include <optional>

namespace corvina {

const CommandSpec kFindCommand = {
    "find", "--port COMn [--json]",
    "find the bit rate the logger answers at: the service-mode handshake\n"
    "alone at each bit rate of the link panel's list; prints the one\n"
    "that answers (--json: one JSON document, also when none did)\n"};

int FindSpeed(const QStringList& args) {
    CCommandLine line(kFindCommand);
    // 0 asks for --port alone, which Link() still checks as required.
    line.AddLinkOptions(0);
    line.AddFlag(QStringLiteral("json"), QStringLiteral("print one JSON document instead"));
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
    // Held in a named variable, so the lease lasts until the function returns.
    std::optional<CPortLease> lease = CPortLease::Take(kActivityRetrieve);
    CQuietTaskHost host;
    CCommandExchange exchange(theSerialPort);
    const SpeedSearch search = FindLoggerSpeed(port, LinkPanelSpeeds(), host, exchange);
    const bool found = !search.found.isEmpty();
    // The message is chosen in order: the rate found, then the search's own failure text, then the
    // list of rates tried, e.g. "no answer from a logger on COM3 at 9600, 115200 bit/s".
    const QString message =
        found ? QStringLiteral("the logger on %1 answers at %2 bit/s").arg(port, search.found)
        : !search.failure.isEmpty() ? search.failure
                                    : QStringLiteral("no answer from a logger on %1 at %2 bit/s")
                                          .arg(port, search.tried.join(QStringLiteral(", ")));
    // Without an answer, the exit status is the search's last result rather than a usage status.
    const int result = found ? kExitOk : search.result;
    if (line.IsSet(QStringLiteral("json")))
        PrintJson(FindJson(port, search, result, message));
    else if (found)
        std::printf("%s\n", qPrintable(search.found));
    std::fprintf(stderr, "corvinasetup-cli: %s\n", qPrintable(message));
    return result;
}

} // namespace corvina
