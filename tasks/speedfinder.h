// Finding the bit rate a logger's PC link runs at: the service-mode
// handshake alone ("\r", "Exit\r", "Service\r"), at each bit rate in turn,
// and "Exit\r" at the one that answers. Nothing else goes on the wire, and
// nothing is chosen for the user: the caller offers what was found.
#pragma once

#include "commandexchange.h"
#include "loggertasks.h"

#include <QString>
#include <QStringList>

namespace corvina {

// The bit rates of the link panel's list, in its order.
QStringList LinkPanelSpeeds();

struct SpeedSearch {
    QString found;          // the bit rate that answered; empty when none did
    QStringList tried;      // in the order tried
    int result = kResultOk; // 0 once found; else the last try's result (5, 6 for the port),
                            // -1 when abandoned through the exchange's flag
    QString failure;        // a port failure's message
};

// A host for a search nobody watches: it shows neither progress nor messages.
class CQuietTaskHost : public CTaskHost {
public:
    void SetProgress(int) override {}
    void ShowError(const QString&, const QString&) override {}
};

// Tries speeds in order on portName, through exchange, until one answers.
// The port is closed at the end. host gets the progress (no messages).
SpeedSearch FindLoggerSpeed(const QString& portName, const QStringList& speeds, CTaskHost& host,
                            CCommandExchange& exchange);

} // namespace corvina
