// What a raw TCP port cannot do: change the device server's bit rate.
#pragma once

#include "loggerconfig.h"

#include <QString>

namespace corvina {

// The reason a send of cfg must not start, or empty when it may. A send
// whose Serial2 differs from the link's bit rate switches the logger to
// Serial2 before its final SaveConfig; over a raw tcp:// port the server
// keeps speaking the old rate, so that SaveConfig would never arrive. Only
// raw network ports are concerned: a serial device and an rfc2217:// port
// change their rate for the send's second phase.
QString RawTcpSendProblem(const LoggerConfig& cfg);

} // namespace corvina
