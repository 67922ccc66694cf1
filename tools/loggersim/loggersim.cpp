#include "loggersim.h"

#include "portline.h"
#include "portmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace corvina {

namespace {

// A reader that takes nothing for this long is gone; the rest of the answer is
// dropped so the worker stays responsive.
constexpr int kStalledWriteMs = 2000;
// Bytes nobody has read for this long went to a closed port: a real line
// loses them, so they must not greet the next program that opens it.
constexpr int kUnreadMs = 1000;

qint64 NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString ErrnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

struct SpeedCode {
    int bps;
    speed_t code;
};
constexpr SpeedCode kSpeeds[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

speed_t SpeedToCode(int bps) {
    for (const SpeedCode& s : kSpeeds) {
        if (s.bps == bps)
            return s.code;
    }
    return B115200;
}

int CodeToSpeed(speed_t code) {
    for (const SpeedCode& s : kSpeeds) {
        if (s.code == code)
            return s.bps;
    }
    return 0;
}

} // namespace

namespace detail {

LoggerSimClocks::LoggerSimClocks(SimLine line)
    : virtualClock_(line == SimLine::InMemory ? std::make_shared<CVirtualClock>() : nullptr),
      simClock_(virtualClock_ ? std::make_unique<SimLinkClock>(*virtualClock_) : nullptr) {}

SimClock& LoggerSimClocks::ProtocolClock() {
    return simClock_ ? static_cast<SimClock&>(*simClock_) : RealSimClock();
}

} // namespace detail

LoggerSim::LoggerSim(SimLine line)
    : LoggerSimClocks(line), SimProtocol(ProtocolClock()), line_(line) {}

LoggerSim::~LoggerSim() {
    Stop();
}

bool LoggerSim::Start(int portNumber, QString* error) {
    const auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        if (slaveFd_ >= 0)
            ::close(slaveFd_);
        if (masterFd_ >= 0)
            ::close(masterFd_);
        slaveFd_ = masterFd_ = -1;
        return false;
    };
    if (running_)
        return fail(QStringLiteral("The logger simulator already runs on %1.").arg(LinkPath()));
    const QString link = PortLinkPath(portNumber);
    if (link.isEmpty())
        return fail(
            QStringLiteral("COM%1 is not a port number the program knows.").arg(portNumber));
    if (line_ == SimLine::InMemory)
        return StartInMemory(link, error);

    masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (masterFd_ < 0)
        return fail(QStringLiteral("No pseudo-terminal could be opened: %1").arg(ErrnoText()));
    char name[128] = {};
    if (::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0 ||
        ::ptsname_r(masterFd_, name, sizeof name) != 0)
        return fail(
            QStringLiteral("The pseudo-terminal could not be unlocked: %1").arg(ErrnoText()));
    // Holding the slave side open keeps the pseudo-terminal alive between the
    // program's opens and closes; without it the master reads EIO meanwhile.
    slaveFd_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slaveFd_ < 0)
        return fail(
            QStringLiteral("%1 could not be opened: %2").arg(QLatin1String(name), ErrnoText()));
    // Raw: no echo, no CR/LF translation, so both ends see exact bytes.
    termios tio{};
    if (::tcgetattr(masterFd_, &tio) != 0)
        return fail(
            QStringLiteral("The pseudo-terminal has no line settings: %1").arg(ErrnoText()));
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, SpeedToCode(SimProtocol::LineSpeed()));
    if (::tcsetattr(masterFd_, TCSANOW, &tio) != 0 ||
        ::fcntl(masterFd_, F_SETFL, ::fcntl(masterFd_, F_GETFL) | O_NONBLOCK) != 0)
        return fail(QStringLiteral("The pseudo-terminal could not be set up: %1").arg(ErrnoText()));

    const QString dir = PortsDirectory();
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("The ports folder %1 could not be created.").arg(dir));
    const QFileInfo existing(link);
    if (existing.isSymLink()) {
        // A link whose device is gone is what a simulator that was killed
        // leaves behind; a live one belongs to someone else.
        if (QFileInfo::exists(existing.symLinkTarget()))
            return fail(QStringLiteral("COM%1 is already offered by %2. Remove %3 if no logger "
                                       "simulator is running on it.")
                            .arg(portNumber)
                            .arg(existing.symLinkTarget(), link));
        QFile::remove(link);
    } else if (existing.exists()) {
        return fail(QStringLiteral("%1 exists and is not a link; COM%2 cannot be offered there.")
                        .arg(link)
                        .arg(portNumber));
    }
    if (::symlink(name, QFile::encodeName(link).constData()) != 0)
        return fail(QStringLiteral("%1 could not be created: %2").arg(link, ErrnoText()));

    slavePath_ = QString::fromLocal8Bit(name);
    linkPath_ = link;
    SimProtocol::Begin();
    lastDrainedMs_ = NowMs();
    stop_ = false;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

bool LoggerSim::StartInMemory(const QString& link, QString* error) {
    const auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // The ports folder holds an entry as for a pseudo-terminal, so that the
    // port map and the port lists see COM<n>; the port opens the line
    // offered under its name instead of the entry's target.
    const QString dir = PortsDirectory();
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("The ports folder %1 could not be created.").arg(dir));
    const QString target = QStringLiteral("/dev/null");
    if (QFileInfo(link).isSymLink() || QFileInfo::exists(link))
        return fail(QStringLiteral("%1 exists; the port cannot be offered there.").arg(link));
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
        return fail(QStringLiteral("%1 could not be created: %2").arg(link, ErrnoText()));
    slavePath_ = target;
    linkPath_ = link;
    SimProtocol::Begin();
    memoryEnd_ = std::make_shared<SimMemoryEnd>(static_cast<SimProtocol&>(*this), virtualClock_);
    detail::OfferPortLine(link, [end = memoryEnd_](uint32_t& e) { return end->Open(e); });
    stop_ = false;
    running_ = true;
    return true;
}

void LoggerSim::Stop() {
    if (!running_)
        return;
    if (memoryEnd_) {
        detail::OfferPortLine(linkPath_, {});
        memoryEnd_->Unplug();
        memoryEnd_.reset();
        QFile::remove(linkPath_);
        running_ = false;
        return;
    }
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    // Only our own link goes; a newer simulator may have taken the name.
    const QFileInfo link(linkPath_);
    if (link.isSymLink() && link.symLinkTarget() == slavePath_)
        QFile::remove(linkPath_);
    ::close(slaveFd_);
    ::close(masterFd_);
    slaveFd_ = masterFd_ = -1;
    running_ = false;
}

bool LoggerSim::PullCableAfter(qsizetype commands, std::function<void()> pulled) {
    if (!memoryEnd_)
        return false;
    memoryEnd_->UnplugAfter(commands, std::move(pulled));
    return true;
}

bool LoggerSim::IsRunning() const {
    return running_;
}
QString LoggerSim::LinkPath() const {
    return linkPath_;
}
QString LoggerSim::SlavePath() const {
    return slavePath_;
}

void LoggerSim::Run() {
    const SimProtocol::Output put = [this](const SimChunk& chunk) { return Put(chunk); };
    char buffer[4096];
    while (!stop_) {
        pollfd pfd{masterFd_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, 10);
        if (ready > 0 && (pfd.revents & POLLIN)) {
            const ssize_t n = ::read(masterFd_, buffer, sizeof buffer);
            if (n > 0)
                SimProtocol::Feed(buffer, n, PcSpeed(), put);
        } else if (ready > 0) {
            // Hang-up or error without data; wait rather than spin.
            ::usleep(10000);
        }
        const qint64 now = NowMs();
        int unread = 0;
        if (::ioctl(slaveFd_, FIONREAD, &unread) != 0 || unread == 0) {
            lastDrainedMs_ = now;
        } else if (now - lastDrainedMs_ > kUnreadMs) {
            ::tcflush(slaveFd_, TCIFLUSH);
            lastDrainedMs_ = now;
        }
        SimProtocol::Poll(put);
    }
    SimProtocol::End();
}

bool LoggerSim::Put(const SimChunk& chunk) {
    if (chunk.pauseMs > 0 && !Pause(chunk.pauseMs))
        return false;
    // Bytes written onto a line the reader has emptied are fresh: the time
    // the logger paused before them was not time the reader left them
    // unread. Written behind unread bytes, they age with those, or rows
    // nobody reads would never be dropped.
    int unread = 0;
    const bool drained = ::ioctl(slaveFd_, FIONREAD, &unread) != 0 || unread == 0;
    // Nobody drains the line: live rows are not worth keeping.
    const bool written = WriteAll(chunk.bytes, chunk.liveRow);
    if (drained)
        lastDrainedMs_ = NowMs();
    return written || chunk.liveRow;
}

int LoggerSim::PcSpeed() const {
    termios tio{};
    if (::tcgetattr(slaveFd_, &tio) != 0)
        return 0;
    return CodeToSpeed(::cfgetospeed(&tio));
}

bool LoggerSim::WriteAll(const QByteArray& bytes, bool dropWhenFull) {
    qsizetype done = 0;
    qint64 lastProgress = NowMs();
    while (done < bytes.size()) {
        if (stop_)
            return false;
        const ssize_t n = ::write(masterFd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            lastProgress = NowMs();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // Nobody drains the line: live rows are not worth keeping, answers
        // wait a while for a reader.
        if (dropWhenFull || NowMs() - lastProgress > kStalledWriteMs)
            return false;
        pollfd pfd{masterFd_, POLLOUT, 0};
        ::poll(&pfd, 1, 10);
    }
    return true;
}

bool LoggerSim::Pause(int ms) {
    const qint64 until = NowMs() + ms;
    while (!stop_) {
        const qint64 left = until - NowMs();
        if (left <= 0)
            return true;
        ::usleep(useconds_t(qMin<qint64>(left, 5) * 1000));
    }
    return false;
}

} // namespace corvina
