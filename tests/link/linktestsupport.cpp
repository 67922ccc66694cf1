/*
 * Provides helpers for the link tests: a pseudo-terminal peer, a ports-directory fixture and a log
 * catcher. PtyPeer plays scripted bytes into the master side of a pty on a background thread, and
 * reads back what the code under test writes to the slave side. PtyPeer runs one player thread at
 * a time: Play joins the previous player before starting a new one. The destructor joins the
 * player before closing the master. PortsDirectoryFixture points CORVINASETUP_PORTS at its own
 * directory and restores the earlier value when it is destroyed. TraceCatcher swaps the
 * process-wide Qt message handler and the filter rules into a shared list guarded by a mutex.
 */
#include "linktestsupport.h"

#include "portmap.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace corvina::test {

PtyPeer::PtyPeer() {
    // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process. O_CLOEXEC
    // closes it across exec.
    m_nMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    // grantpt and unlockpt must succeed before the slave name is usable. A failure at any step
    // closes the master and leaves m_SlavePath empty.
    if (m_nMaster < 0 || grantpt(m_nMaster) != 0 || unlockpt(m_nMaster) != 0 ||
        ptsname_r(m_nMaster, name, sizeof name) != 0) {
        HangUp();
        return;
    }
    m_SlavePath = QString::fromLocal8Bit(name);
}

PtyPeer::~PtyPeer() {
    // Joining first keeps the player thread from writing to a descriptor that HangUp has just
    // closed.
    Wait();
    HangUp();
}

void PtyPeer::Play(std::vector<Step> steps) {
    // Assigning to a still-joinable std::thread calls std::terminate, so the previous script must
    // finish first. This also keeps scripts from interleaving.
    Wait();
    // The thread captures the descriptor number rather than reading the member, so a later HangUp
    // that sets m_nMaster to -1 does not change what the thread writes to.
    const int master = m_nMaster;
    m_Player = std::thread([master, steps = std::move(steps)] {
        for (const Step& step : steps) {
            // Each delay counts from the end of the previous step. For example, {0, A}, {600, B}
            // sends B about 600 ms after A.
            std::this_thread::sleep_for(std::chrono::milliseconds(step.DelayMs));
            qsizetype done = 0;
            while (done < step.Data.size()) {
                const ssize_t rc = write(master, step.Data.constData() + done,
                                         static_cast<size_t>(step.Data.size() - done));
                // A failed or zero write, such as after a hang-up, silently drops the remaining
                // steps.
                if (rc <= 0) {
                    return;
                }
                done += rc;
            }
        }
    });
}

void PtyPeer::Wait() {
    if (m_Player.joinable()) {
        m_Player.join();
    }
}

// Reads until count bytes have arrived or one poll waits waitMs with nothing new. waitMs bounds
// each gap, not the total. A read takes up to 4096 bytes, so the result can exceed count.
QByteArray PtyPeer::Receive(int count, int waitMs) {
    QByteArray received;
    while (received.size() < count) {
        pollfd pfd{m_nMaster, POLLIN, 0};
        if (poll(&pfd, 1, waitMs) <= 0) {
            break;
        }
        char chunk[4096];
        const ssize_t rc = read(m_nMaster, chunk, sizeof chunk);
        if (rc <= 0) {
            break;
        }
        received.append(chunk, rc);
    }
    return received;
}

void PtyPeer::HangUp() {
    if (m_nMaster >= 0) {
        close(m_nMaster);
        m_nMaster = -1;
    }
}

// Whether the variable was set is recorded apart from its value, so a variable that is set but
// empty is restored as set.
PortsDirectoryFixture::PortsDirectoryFixture()
    : m_OldValue(qgetenv("CORVINASETUP_PORTS")),
      m_bHadValue(qEnvironmentVariableIsSet("CORVINASETUP_PORTS")) {
    qputenv("CORVINASETUP_PORTS", m_Dir.path().toLocal8Bit());
}

PortsDirectoryFixture::~PortsDirectoryFixture() {
    if (m_bHadValue) {
        qputenv("CORVINASETUP_PORTS", m_OldValue);
    } else {
        qunsetenv("CORVINASETUP_PORTS");
    }
}

bool PortsDirectoryFixture::Link(int port, const QString& target) const {
    return QFile::link(target, PortLinkPath(port));
}

// Masks every existing default device for ports 1..255 with a link to a missing file, so lookups
// never reach real hardware. A dangling link still counts as the port's device.
void PortsDirectoryFixture::HideDefaultDevices() const {
    for (int port = 1; port <= 255; ++port) {
        const QString device = PortDevicePath(port);
        if (!device.isEmpty() && !device.startsWith(m_Dir.path()) && QFileInfo::exists(device)) {
            Link(port, m_Dir.path() + QStringLiteral("/nothing-here"));
        }
    }
}

namespace {

// Shared by the handler and Lines(). Qt can call the handler from any thread, hence the mutex.
std::mutex gTraceMutex;
QStringList gTraces;
QtMessageHandler gPreviousHandler = nullptr;

// Only the text is kept, so the type and category of a message are not recorded.
void CatchTrace(QtMsgType, const QMessageLogContext&, const QString& text) {
    std::lock_guard lock(gTraceMutex);
    gTraces.append(text);
}

} // namespace

TraceCatcher::TraceCatcher() {
    std::lock_guard lock(gTraceMutex);
    gTraces.clear();
    // The previous handler is kept so the destructor can reinstall it.
    gPreviousHandler = qInstallMessageHandler(CatchTrace);
    // The traces are off unless turned on, as QT_LOGGING_RULES does.
    QLoggingCategory::setFilterRules(QStringLiteral("corvina.link.debug=true"));
}

TraceCatcher::~TraceCatcher() {
    // An empty rule set switches corvina.link debug output back off.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(gPreviousHandler);
}

// Returns a copy taken under the lock, so callers can iterate without holding the mutex.
QStringList TraceCatcher::Lines() {
    std::lock_guard lock(gTraceMutex);
    return gTraces;
}

} // namespace corvina::test
