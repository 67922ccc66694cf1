// A real serial device server for the tests: Debian's ser2net in front of a
// device (the simulated logger's pseudo-terminal) on free loopback ports,
// with an RFC 2217 (Telnet) accepter and a raw TCP accepter. Each object
// starts its own ser2net with its own configuration in a temporary folder,
// never daemonised, and stops it when it goes.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace corvina::test {

class Ser2netServer {
public:
    Ser2netServer() = default;
    ~Ser2netServer();
    Ser2netServer(const Ser2netServer&) = delete;
    Ser2netServer& operator=(const Ser2netServer&) = delete;

    // True when a ser2net program is installed.
    static bool Installed();

    // How the accepters send what the device says: ser2net's default,
    // Nagle's algorithm, holds a small write back until the client has
    // acknowledged the one before, which Linux delays up to 40 ms: each
    // answer of an exchange faster than the protocol's own pace waits that
    // long. AtOnce sets TCP_NODELAY ("nodelay" on its tcp accepters).
    enum class Sending { Nagle, AtOnce };

    // Starts ser2net serving `device` at `speed` and waits until both
    // accepters listen. False with a reason in *error otherwise.
    bool Start(const QString& device, QString* error, int speed = 115200,
               Sending sending = Sending::Nagle);
    // Ends it with SIGTERM, then SIGKILL after 5 s; waits for it.
    void Stop();
    // Ends it at once with SIGKILL, as a crash or a pulled cable would.
    void Kill();
    bool Running() const { return m_nPid > 0; }

    uint16_t Rfc2217Port() const { return m_nRfc2217Port; }
    uint16_t RawPort() const { return m_nRawPort; }
    QString Rfc2217Url() const;
    QString RawUrl() const;

    // A loopback TCP port that nothing listens on right now.
    static uint16_t FreePort();

private:
    QTemporaryDir m_Dir;
    long m_nPid = -1;
    uint16_t m_nRfc2217Port = 0;
    uint16_t m_nRawPort = 0;
};

} // namespace corvina::test
