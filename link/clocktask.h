// Checking and setting the logger's clock, without touching its
// configuration.
//
// The check is one service session: the handshake, the identity query "?\r"
// (repeated for a precise reading, see MeasureLoggerClock) and "Exit\r".
// Setting adds a session of its own that holds only the handshake, the
// date and time lines a send uses ("Date d.m.yyyy\r", "Time h:m:s\r", each
// awaiting "OK") and "Exit\r", followed by a precise check that reads the
// clock back. The time line is written so that it arrives as the second it
// names begins: half the round trip of the date line and the line's own
// transfer time at the link's bit rate ahead of that second.
//
// Every wait and time stamp is on the clock the port runs on (linkclock.h):
// the real one on a terminal or a network line, a virtual one on a test's
// line in memory, where waiting for the next second passes at once.
#pragma once

#include "loggerclock.h"
#include "loggertasks.h"

#include <QString>

namespace corvina {

struct ClockTaskRequest {
    QString portName;                             // "COM7"
    QString portSpeed = QStringLiteral("115200"); // the PC's bit rate
    bool precise = false;                         // the first check waits for a new second
    bool set = false;                             // set the clock to the PC's, then check again
};

struct ClockTaskOutcome {
    // 0, or the first failure (1, 2, 5, 6; 2 also for an identity answer
    // without a clock); -1 when abandoned because the program is closing.
    int result = kResultOk;
    ClockMeasurement before; // the check (before setting, with set)
    bool timeSent = false;   // set: the date and time lines were acknowledged
    ClockMeasurement after;  // set: the read-back after setting
};

// Runs the check and, when asked, the setting on the port the request
// names; failures are shown through the host as the logger tasks show them.
ClockTaskOutcome RunClockTask(const ClockTaskRequest& request, CTaskHost& host,
                              CCommandExchange& exchange);

// The time lines for a PC time, as a send writes them from the PC clock:
// "Date 5.3.2024\r" and "Time 9:5:7\r".
QByteArray ClockDateLine(const QDateTime& at);
QByteArray ClockTimeLine(const QDateTime& at);

} // namespace corvina
