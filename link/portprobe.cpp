#include "portprobe.h"

#include "networkurl.h"
#include "portmap.h"
#include "serialport.h"

#include <QFileInfo>

namespace corvina {

namespace {

constexpr int kFirstProbedPort = 1;
constexpr int kLastProbedPort = 255;

} // namespace

uint32_t ProbePortError(int port) {
    // Most numbers have no device; skipping the open for them keeps the probe
    // of 255 ports quick and the debug output free of 250 expected failures.
    const QString device = PortDevicePath(port);
    // A device server takes one client at a time: connecting to see whether
    // it is there would take it from whoever uses it. Its entry counts.
    if (LooksLikeNetworkUrl(device)) {
        return 0;
    }
    if (device.isEmpty() || !QFileInfo::exists(device)) {
        return kSerialNotFound;
    }
    try {
        theSerialPort.Open(device, 9600, NoParity, 8, OneStopBit, NoFlowControl);
        theSerialPort.Close();
        return 0;
    } catch (const CSerialException& e) {
        LinkTrace("Handle Exception, Message:%s\n", qUtf8Printable(e.GetErrorMessage()));
        return e.m_dwError == 0 ? kSerialNotFound : e.m_dwError;
    }
}

int ProbePort(int port) {
    return ProbePortError(port) == 0 ? 1 : -1;
}

void FillPortPresence(LoggerConfig& cfg) {
    static_assert(kLastProbedPort < kPortTable);
    for (int port = kFirstProbedPort; port <= kLastProbedPort; ++port) {
        cfg.PortPresence[port] = ProbePort(port) == 1 ? 1 : 0;
    }
}

QList<int> ListPresentPorts() {
    QList<int> ports;
    for (int port = kFirstProbedPort; port <= kLastProbedPort; ++port) {
        if (ProbePort(port) == 1) {
            ports.append(port);
        }
    }
    return ports;
}

} // namespace corvina
