// The network ports of the ports folder: entries COM<n> that are small text
// files holding a URL (see portmap.h). The Network Ports dialog and the
// command-line tool list, write and remove them through these calls.
#pragma once

#include <QList>
#include <QString>

namespace corvina {

struct NetworkPortEntry {
    int Port = 0;
    QString Url;
};

// Every network entry of the ports folder, by ascending port number.
QList<NetworkPortEntry> ListNetworkPortEntries();

// Makes COM<port> (1-255) the network port `url`. The URL must parse
// (ParseNetworkUrl); an existing network entry of that number is replaced,
// anything else there (a link to a device) is kept and refused. Written
// atomically; the ports folder is created when missing. False with a
// message in *error otherwise.
bool WriteNetworkPortEntry(int port, const QString& url, QString* error);

// Removes COM<port> when it is a network entry. False with a message in
// *error when it is not one or cannot be removed.
bool RemoveNetworkPortEntry(int port, QString* error);

} // namespace corvina
