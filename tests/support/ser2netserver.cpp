/*
 * Starts and stops a ser2net process for tests. Start finds the program and picks two free
 * loopback ports. It then writes a YAML configuration with a Telnet RFC 2217 accepter and a raw
 * TCP accepter, both connected to the device. It spawns ser2net in the foreground with its output
 * discarded and polls the kernel's TCP table until both ports are listening. m_nPid is the state
 * these methods share: Stop, Kill and the destructor act only while it is positive, and each
 * resets it to -1 once the child has been waited for.
 */
#include "ser2netserver.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn is given environ so that ser2net inherits this process's environment.
extern char** environ;

namespace corvina::test {

namespace {

using Clock = std::chrono::steady_clock;

// Looks on PATH first, then in /usr/sbin and /sbin, which an ordinary user's PATH may not include.
QString Ser2netProgram() {
    QString path = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

// Whether something listens on 127.0.0.1:port, read from the kernel's table
// (connecting to find out would take the server's one client).
bool Listening(uint16_t port) {
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // The line being matched starts with the local address "0100007F:" followed by the port in
    // four upper-case hex digits. Port 8080 gives "0100007F:1F90", and rightJustified pads port 80
    // to "0050".
    const QByteArray local =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // fields[1] is the local address and fields[3] is the connection state, as /proc/net/tcp
        // lists them. Lines that are too short, such as the header or a trailing empty line, are
        // skipped.
        if (fields.size() > 3 && fields[1] == local && fields[3] == "0A")
            return true;
    }
    return false;
}

// Polls waitpid without blocking every 10 ms until the limit. ECHILD also counts as ended, because
// then there is no such child left to wait for.
bool WaitForExit(long pid, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        int status = 0;
        const pid_t rc = ::waitpid(pid_t(pid), &status, WNOHANG);
        if (rc == pid_t(pid) || (rc < 0 && errno == ECHILD))
            return true;
        QThread::msleep(10);
    }
    return false;
}

} // namespace

Ser2netServer::~Ser2netServer() {
    Stop();
}

bool Ser2netServer::Installed() {
    return !Ser2netProgram().isEmpty();
}

// Binding to port 0 lets the kernel pick a port, which getsockname reads back. The socket is
// closed before returning, so the port is only known to be free at that moment. Any failure
// returns 0.
uint16_t Ser2netServer::FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

QString Ser2netServer::Rfc2217Url() const {
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_nRfc2217Port);
}

QString Ser2netServer::RawUrl() const {
    return QStringLiteral("tcp://127.0.0.1:%1").arg(m_nRawPort);
}

bool Ser2netServer::Start(const QString& device, QString* error, int speed, Sending sending) {
    // Every failure goes through this lambda. It sets *error when a pointer was given and stops
    // any ser2net already started, so a failed Start leaves nothing running.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        Stop();
        return false;
    };
    const QString program = Ser2netProgram();
    if (program.isEmpty())
        return fail(QStringLiteral("ser2net is not installed (scripts/install-deps)"));
    if (!m_Dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    // The first socket is closed before the second is bound, so both calls can return the same
    // port; the loop draws again until they differ.
    m_nRfc2217Port = FreePort();
    m_nRawPort = FreePort();
    while (m_nRawPort == m_nRfc2217Port)
        m_nRawPort = FreePort();
    if (m_nRfc2217Port == 0 || m_nRawPort == 0)
        return fail(QStringLiteral("no free loopback port"));

    // For example, device /dev/pts/3 at 115200 gives "serialdev,/dev/pts/3,115200n81,local".
    const QString connector = QStringLiteral("serialdev,%1,%2n81,local").arg(device).arg(speed);
    // Placeholders: %1 and %2 are the two ports, %3 is the connector, and %4 is "tcp" or
    // "tcp(nodelay)", used by both accepters.
    const QString yaml = QStringLiteral("%YAML 1.1\n---\n"
                                        "connection: &rfc2217\n"
                                        "  accepter: telnet(rfc2217),%4,127.0.0.1,%1\n"
                                        "  connector: %3\n"
                                        "  options:\n"
                                        "    mdns: false\n"
                                        "connection: &raw\n"
                                        "  accepter: %4,127.0.0.1,%2\n"
                                        "  connector: %3\n"
                                        "  options:\n"
                                        "    mdns: false\n")
                             .arg(m_nRfc2217Port)
                             .arg(m_nRawPort)
                             .arg(connector)
                             .arg(sending == Sending::AtOnce ? QStringLiteral("tcp(nodelay)")
                                                             : QStringLiteral("tcp"));
    const QString configPath = m_Dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(yaml.toUtf8()) < 0)
        return fail(QStringLiteral("the configuration could not be written"));
    config.close();

    const QByteArray programBytes = program.toLocal8Bit();
    const QByteArray configBytes = configPath.toLocal8Bit();
    // Everything ser2net writes here stays inside m_Dir, the object's own temporary folder.
    const QByteArray pidBytes = m_Dir.filePath(QStringLiteral("ser2net.pid")).toLocal8Bit();
    // -n: stay in the foreground; -u: no UUCP lock files; -P: a pid file of
    // our own rather than the system's.
    const char* argv[] = {
        programBytes.constData(), "-n",   "-u", "-c", configBytes.constData(), "-P",
        pidBytes.constData(),     nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno, so rc is passed to strerror.
    if (rc != 0)
        return fail(
            QStringLiteral("ser2net did not start: %1").arg(QString::fromLocal8Bit(strerror(rc))));
    m_nPid = pid;

    // Waits up to 10 s for both ports to listen. If ser2net exits meanwhile, waitpid has already
    // reaped it, so m_nPid is cleared before fail calls Stop, and Stop then sends no signal to
    // that pid.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!(Listening(m_nRfc2217Port) && Listening(m_nRawPort))) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            m_nPid = -1;
            return fail(QStringLiteral("ser2net ended at once (status %1)").arg(status));
        }
        if (Clock::now() > deadline)
            return fail(QStringLiteral("ser2net does not listen on %1 and %2")
                            .arg(m_nRfc2217Port)
                            .arg(m_nRawPort));
        QThread::msleep(10);
    }
    return true;
}

void Ser2netServer::Stop() {
    if (m_nPid <= 0)
        return;
    ::kill(pid_t(m_nPid), SIGTERM);
    // SIGTERM first; SIGKILL only if the process is still there after 5 s. m_nPid is reset in
    // either case.
    if (!WaitForExit(m_nPid, std::chrono::seconds(5))) {
        ::kill(pid_t(m_nPid), SIGKILL);
        WaitForExit(m_nPid, std::chrono::seconds(5));
    }
    m_nPid = -1;
}

// Sends no SIGTERM, so ser2net gets no chance to close its connections in order.
void Ser2netServer::Kill() {
    if (m_nPid <= 0)
        return;
    ::kill(pid_t(m_nPid), SIGKILL);
    WaitForExit(m_nPid, std::chrono::seconds(5));
    m_nPid = -1;
}

} // namespace corvina::test
