/*
 * Lists COM ports for the ports command. With neither flag it prints the numbers ListPresentPorts
 * gives, one COMn per line. With --verbose or --json it probes every number from COM1 to COM255
 * and describes each port whose probe succeeds or is refused for access, printing the descriptions
 * one per line or as one JSON document.
 */
#include "portscommand.h"

#include "jsonoutput.h"
#include "jsonreports.h"
#include "portdescription.h"
#include "portprobe.h"

#include <cstdio>
#include <vector>

namespace corvina {

const CommandSpec kPortsCommand = {
    "ports", "[--verbose]",
    "list the COM ports that can be opened now, one per line; --verbose\n"
    "adds, tab-separated: the device, its /dev/serial/by-id name, USB\n"
    "vendor:product, interface, manufacturer, product, serial number\n"
    "and the programs that hold it open (ports held by another program\n"
    "are listed then too); a network port shows its URL as the device;\n"
    "--json prints the verbose list as JSON\n"};

int Ports(const QStringList& args) {
    CCommandLine line(kPortsCommand);
    line.AddFlag(QStringLiteral("verbose"),
                 QStringLiteral("describe each port, and list the ports held by another "
                                "program too"));
    line.AddFlag(QStringLiteral("json"), QStringLiteral("print the verbose list as JSON"));
    if (const auto done = line.Parse(args))
        return *done;
    if (!line.Positional().isEmpty())
        return line.UsageError(QStringLiteral("ports takes no arguments but --verbose and --json"));
    const bool json = line.IsSet(QStringLiteral("json"));
    // --json alone is enough for the described list; only with neither flag set does the short
    // list print.
    if (!json && !line.IsSet(QStringLiteral("verbose"))) {
        for (int port : ListPresentPorts())
            std::printf("COM%d\n", port);
        return kExitOk;
    }
    // Verbose: the ports held by another program too, with who holds them.
    std::vector<PortDescription> ports;
    // The numbers are probed in turn, so the verbose list costs up to 255 probes. An access-denied
    // result keeps a port that another program holds; any other error drops the port.
    for (int port = 1; port <= 255; ++port) {
        const uint32_t error = ProbePortError(port);
        if (error == 0 || error == kSerialAccessDenied)
            ports.push_back(DescribePort(port));
    }
    if (json) {
        PrintJson(PortsJson(ports));
        return kExitOk;
    }
    for (const PortDescription& d : ports)
        std::printf("%s\n", qPrintable(PortDescriptionLine(d)));
    return kExitOk;
}

} // namespace corvina
