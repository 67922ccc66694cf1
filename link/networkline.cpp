/*
 * Serves a TCP connection to a serial device server as a port line. Open resolves the host and
 * tries each address under one shared 10 s deadline, then sets the socket options. For rfc2217 it
 * negotiates COM-PORT-OPTION; for both kinds it reads the server's first words before handing the
 * line out. All receiving goes through Pump, which takes one chunk with its kernel arrival stamp,
 * filters it through the Telnet codec for rfc2217 and appends data bytes to m_Pending. Read,
 * Negotiate, ApplyLineSettings and PurgeReceive all wait on Pump, while Write stamps its time so
 * that the next data to arrive gives an answer time.
 */
#include "networkline.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace corvina::detail {

namespace {

using Clock = std::chrono::steady_clock;

// Bounds the whole connect over all addresses, each SendAll and each Drain; it also caps a
// measured answer time in NoteDataArrived.
constexpr auto kConnectTimeout = std::chrono::seconds(10);
// How long a server may take to agree to COM-PORT-OPTION or to acknowledge
// a line setting.
constexpr auto kAnswerTimeout = std::chrono::seconds(5);
// What a server sends in this time after the connection (a greeting, its
// Telnet offers, or why it hangs up) is read before the line is used.
constexpr int64_t kGreetingMicroseconds = 100'000;

// The wall clock in nanoseconds: the clock of the kernel's receive stamps.
int64_t RealtimeNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Rounds up, so 1500 ns left gives 2 µs and a past deadline gives 0; callers take 0 as the only
// sign of time-out.
int64_t MicrosecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now());
    return std::max<int64_t>(0, left.count());
}

// poll() with a wait in microseconds (negative: without limit), rounded up
// to whole milliseconds. Returns 0 with revents 0 on time-out.
uint32_t WaitFor(int fd, short events, int64_t waitMicroseconds, short& revents) {
    pollfd pfd{fd, events, 0};
    // Rounding up keeps a short remainder from turning into a zero-wait busy poll: 1500 µs waits 2
    // ms and 1 µs waits 1 ms.
    const int timeout = waitMicroseconds < 0 ? -1 : int((waitMicroseconds + 999) / 1000);
    const int rc = ::poll(&pfd, 1, timeout);
    if (rc < 0) {
        revents = 0;
        // An interrupted poll looks like a time-out, so the caller's loop recomputes the time left
        // and waits again.
        return errno == EINTR ? 0 : uint32_t(errno);
    }
    revents = rc == 0 ? 0 : pfd.revents;
    return 0;
}

// On success fd is the connected non-blocking socket and 0 is returned; on any failure the socket
// is closed, fd is -1 and an errno code is returned.
uint32_t ConnectOne(const addrinfo& ai, Clock::time_point deadline, int& fd) {
    fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai.ai_protocol);
    if (fd < 0)
        return uint32_t(errno);
    // A non-blocking connect can still complete at once, for example to the local host.
    if (::connect(fd, ai.ai_addr, ai.ai_addrlen) == 0)
        return 0;
    if (errno != EINPROGRESS) {
        const int error = errno;
        ::close(fd);
        fd = -1;
        return uint32_t(error);
    }
    for (;;) {
        const int64_t left = MicrosecondsUntil(deadline);
        if (left == 0) {
            ::close(fd);
            fd = -1;
            return ETIMEDOUT;
        }
        short revents = 0;
        if (const uint32_t error = WaitFor(fd, POLLOUT, left, revents)) {
            ::close(fd);
            fd = -1;
            return error;
        }
        // No event with time left means the millisecond wait ran out early or was interrupted; the
        // loop waits out the rest.
        if (revents == 0)
            continue;
        // Writability only ends the wait; SO_ERROR tells whether the connect succeeded or why it
        // failed, including when POLLERR was reported.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) < 0)
            soError = errno;
        if (soError != 0) {
            ::close(fd);
            fd = -1;
            return uint32_t(soError);
        }
        return 0;
    }
}

} // namespace

CNetworkLine::~CNetworkLine() {
    if (m_nSocket >= 0)
        ::close(m_nSocket);
}

uint32_t CNetworkLine::Open(const NetworkPortUrl& url, std::unique_ptr<CNetworkLine>& line) {
    // Cleared first, so a failed Open never leaves the caller holding an earlier line.
    line.reset();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const QByteArray host = url.Host.toUtf8();
    const QByteArray service = QByteArray::number(url.Port);
    const int rc = ::getaddrinfo(host.constData(), service.constData(), &hints, &found);
    if (rc != 0) {
        // Only EAI_SYSTEM carries an errno; every other resolver failure is reported as
        // kNetNameNotFound.
        if (rc == EAI_SYSTEM)
            return uint32_t(errno);
        return kNetNameNotFound;
    }

    const auto start = Clock::now();
    const auto deadline = start + kConnectTimeout;
    int fd = -1;
    // Returned only when no address is tried at all.
    uint32_t error = EHOSTUNREACH;
    // Stops at the first address that connects; otherwise error keeps the last address's failure.
    for (const addrinfo* ai = found; ai != nullptr && fd < 0; ai = ai->ai_next) {
        error = ConnectOne(*ai, deadline, fd);
        // The deadline is shared, so once it has passed no later address would have any time left.
        if (error == ETIMEDOUT)
            break;
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        return error;

    const int on = 1;
    // The exchange writes one short line and waits for its answer: waiting
    // to fill a segment would only add delay.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    // Each received segment carries the time it arrived, so that the time
    // to an answer is known also when it is read later.
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);

    std::unique_ptr<CNetworkLine> opened(new CNetworkLine);
    opened->m_nSocket = fd;
    opened->m_Url = url;
    // The time to connect is the first round-trip measurement; later acknowledgements can only
    // lower it.
    opened->NoteRoundTrip(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    uint32_t failure = url.Kind == NetworkPortKind::Rfc2217 ? opened->Negotiate() : 0;
    if (failure == 0)
        failure = opened->ReadGreeting();
    // A server that turns a client away says why, then hangs up; answering
    // its offers meanwhile may earn a reset instead of an orderly close.
    if (failure == ECONNRESET || failure == EPIPE || failure == kNetClosedByServer)
        failure = opened->ClassifyHangUp();
    // On failure, opened goes out of scope and its destructor closes the socket.
    if (failure)
        return failure;
    line = std::move(opened);
    return 0;
}

// Sends the codec's opening offers, then pumps until the codec reports COM-PORT-OPTION accepted. A
// refusal or 5 s without an answer gives kNetNoComPort, and a hang-up is classified from the
// server's last words.
uint32_t CNetworkLine::Negotiate() {
    if (const uint32_t error = SendAll(m_Codec.Greeting()))
        return error;
    const auto deadline = Clock::now() + kAnswerTimeout;
    while (!m_Codec.ComPortAccepted()) {
        if (m_Codec.ComPortRefused())
            return kNetNoComPort;
        const int64_t left = MicrosecondsUntil(deadline);
        if (left == 0)
            return kNetNoComPort;
        bool closed = false;
        if (const uint32_t error = Pump(left, closed))
            return error;
        if (closed)
            return ClassifyHangUp();
    }
    return 0;
}

// Always listens for the full 100 ms, because each Pump returns after one chunk or a time-out.
// Data that arrives is dropped, but on a hang-up it is kept so that ClassifyHangUp can read it.
uint32_t CNetworkLine::ReadGreeting() {
    const auto deadline = Clock::now() + std::chrono::microseconds(kGreetingMicroseconds);
    for (;;) {
        const int64_t left = MicrosecondsUntil(deadline);
        if (left == 0)
            break;
        bool closed = false;
        if (const uint32_t error = Pump(left, closed))
            return error;
        if (closed)
            return ClassifyHangUp();
        // On a raw line, IAC followed by a byte at or above telnet::kSb is taken as the server
        // speaking Telnet.
        if (m_Url.Kind == NetworkPortKind::RawTcp && m_Pending.size() >= 2 &&
            uint8_t(m_Pending[0]) == telnet::kIac && uint8_t(m_Pending[1]) >= telnet::kSb)
            return kNetWrongUrlKind;
    }
    m_Pending.clear();
    return 0;
}

uint32_t CNetworkLine::ClassifyHangUp() const {
    // Lower-cased so that, for example, "Port In Use" and "Device open failure" match; "in use" is
    // tested first.
    const QByteArray words = m_Pending.toLower();
    if (words.contains("in use"))
        return EBUSY;
    if (words.contains("open failure"))
        return kNetDeviceOpenFailure;
    return kNetClosedByServer;
}

void CNetworkLine::NoteRoundTrip(int64_t microseconds) {
    // Rounds up, so 1200 µs counts as 2 ms. The first value is always taken, since the initial 0
    // would otherwise beat every real measurement.
    const int ms = int((microseconds + 999) / 1000);
    if (!m_bRoundTripKnown || ms < m_nRoundTripMs)
        m_nRoundTripMs = ms;
    m_bRoundTripKnown = true;
}

// Receives at most one chunk of 4096 bytes per call, so callers loop until they have what they
// wait for.
uint32_t CNetworkLine::Pump(int64_t waitMicroseconds, bool& closed) {
    closed = false;
    short revents = 0;
    if (const uint32_t error = WaitFor(m_nSocket, POLLIN, waitMicroseconds, revents))
        return error;
    if (revents == 0)
        return 0;
    char chunk[4096];
    iovec io{chunk, sizeof chunk};
    // Room for exactly one timestamp control message, the only one this code asks for.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t rc = ::recvmsg(m_nSocket, &msg, 0);
    // A zero-length read is the server's orderly close; whatever it sent before stays in
    // m_Pending.
    if (rc == 0) {
        closed = true;
        return 0;
    }
    if (rc < 0) {
        // EAGAIN after a reported POLLIN counts as nothing read rather than as a failure.
        if (errno == EAGAIN || errno == EINTR)
            return 0;
        return uint32_t(errno);
    }
    int64_t arrivedNs = -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec ts{};
            std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
            arrivedNs = int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
        }
    }
    // Without a kernel stamp the current wall clock stands in, the same clock that Write uses.
    if (arrivedNs < 0)
        arrivedNs = RealtimeNs();
    const qsizetype before = m_Pending.size();
    if (m_Url.Kind == NetworkPortKind::Rfc2217) {
        // Only data bytes reach m_Pending, so Telnet negotiation alone never counts as an answer
        // to a write.
        m_Codec.Feed(QByteArrayView(chunk, rc), m_Pending);
        if (m_Pending.size() > before)
            NoteDataArrived(arrivedNs);
        const QByteArray replies = m_Codec.TakeReplies();
        // Replies to the server's option requests go out at once.
        if (!replies.isEmpty())
            return SendAll(replies);
    } else {
        m_Pending.append(chunk, rc);
        NoteDataArrived(arrivedNs);
    }
    return 0;
}

void CNetworkLine::NoteDataArrived(int64_t arrivedNs) {
    // Bytes stamped before the write are the tail of an earlier answer.
    if (!m_bAwaitingAnswer || arrivedNs < m_nWrittenNs)
        return;
    m_bAwaitingAnswer = false;
    // Nanoseconds are rounded up to milliseconds: 1,200,000 ns gives 2 ms.
    const int64_t ms = (arrivedNs - m_nWrittenNs + 999'999) / 1'000'000;
    // Longer than a connection may take is no link's delay but a step of
    // the wall clock.
    if (ms > std::chrono::milliseconds(kConnectTimeout).count())
        return;
    if (m_nAnswerTimeMs < 0 || ms < m_nAnswerTimeMs)
        m_nAnswerTimeMs = int(ms);
}

void CNetworkLine::SeedAnswerTime(int ms) {
    // A negative seed is ignored; -1 in the field means nothing has been measured yet.
    if (ms >= 0 && (m_nAnswerTimeMs < 0 || ms < m_nAnswerTimeMs))
        m_nAnswerTimeMs = ms;
}

// Keeps sending until every byte is out, under one 10 s deadline for the whole buffer.
// MSG_NOSIGNAL makes a closed peer give EPIPE instead of a signal.
uint32_t CNetworkLine::SendAll(const QByteArray& bytes) {
    qsizetype sent = 0;
    const auto deadline = Clock::now() + kConnectTimeout;
    while (sent < bytes.size()) {
        const ssize_t rc =
            ::send(m_nSocket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (rc >= 0) {
            sent += rc;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return uint32_t(errno);
        const int64_t left = MicrosecondsUntil(deadline);
        if (left == 0)
            return ETIMEDOUT;
        short revents = 0;
        if (const uint32_t error = WaitFor(m_nSocket, POLLOUT, left, revents))
            return error;
    }
    return 0;
}

uint32_t CNetworkLine::ApplyLineSettings(const LineSettings& settings) {
    if (m_Url.Kind != NetworkPortKind::Rfc2217)
        return 0;
    using namespace telnet;
    static constexpr uint8_t kParities[] = {kParityNone, kParityOdd, kParityEven, kParityMark,
                                            kParitySpace};
    // Parity indexes kParities, so only 0 to 4 are accepted; StopBits is 0 to 2, DataBits 5 to 8,
    // and Flow only 0, 1 or 5.
    if (settings.Parity > 4 || settings.StopBits > 2 || settings.DataBits < 5 ||
        settings.DataBits > 8 || settings.Flow == 2 || settings.Flow == 3 || settings.Flow == 4 ||
        settings.Flow > 5 || settings.Baud == 0)
        return EINVAL;
    // StopBits 0 means one stop bit, 1 one and a half, and 2 two.
    const uint8_t stop = settings.StopBits == 0   ? kStopOne
                         : settings.StopBits == 1 ? kStopOneAndHalf
                                                  : kStopTwo;
    struct Asked {
        uint8_t command;
        QByteArray value;
    };
    QList<Asked> asked = {
        {kSetBaudRate, CTelnetCodec::BaudRateValue(settings.Baud)},
        {kSetDataSize, QByteArray(1, char(settings.DataBits))},
        {kSetParity, QByteArray(1, char(kParities[settings.Parity]))},
        {kSetStopSize, QByteArray(1, char(stop))},
    };
    // No flow control is what a server's port has unless told otherwise;
    // asking for it would be a SET-CONTROL some servers never answer.
    if (settings.Flow == 1)
        asked.append({kSetControl, QByteArray(1, char(3))});
    else if (settings.Flow == 5)
        asked.append({kSetControl, QByteArray(1, char(2))});

    QByteArray out;
    // Each command's answer serial is recorded before sending, so a fresh acknowledgement can be
    // told apart from one to an earlier request.
    QList<uint64_t> before;
    for (const Asked& a : asked) {
        before.append(m_Codec.AnswerSerial(a.command));
        out += CTelnetCodec::ComPortCommand(a.command, a.value);
    }
    const auto sentAt = Clock::now();
    // All commands go out in one write and share one 5 s deadline, counted from before the send.
    if (const uint32_t error = SendAll(out))
        return error;
    const auto deadline = sentAt + kAnswerTimeout;
    bool timed = false;
    for (qsizetype i = 0; i < asked.size(); ++i) {
        // Answers are awaited in the order the commands were sent; Pump feeds the codec until the
        // serial changes.
        while (m_Codec.AnswerSerial(asked[i].command) == before[i]) {
            const int64_t left = MicrosecondsUntil(deadline);
            if (left == 0)
                return kNetNotAcknowledged;
            bool closed = false;
            if (const uint32_t error = Pump(left, closed))
                return error;
            if (closed)
                return ClassifyHangUp();
        }
        // Only the first acknowledgement is timed, because the later ones answer requests that
        // were already waiting.
        if (!timed) {
            NoteRoundTrip(
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sentAt)
                    .count());
            timed = true;
        }
        // The acknowledged value must match what was asked byte for byte, for example the server's
        // baud-rate encoding.
        if (m_Codec.Answer(asked[i].command) != asked[i].value)
            return kNetNotAcknowledged;
    }
    // Whatever the device sent while the settings changed was garbled by
    // the change: the line starts empty.
    m_Pending.clear();
    return 0;
}

// A negative wait has no limit, zero makes one attempt, and a positive wait sets a deadline. got
// stays 0 when time runs out.
uint32_t CNetworkLine::Read(void* buf, uint32_t n, int64_t waitMicroseconds, uint32_t& got) {
    got = 0;
    const auto deadline =
        Clock::now() + std::chrono::microseconds(std::max<int64_t>(0, waitMicroseconds));
    // Bytes already in m_Pending are returned without touching the socket.
    while (m_Pending.isEmpty()) {
        int64_t left = -1;
        if (waitMicroseconds >= 0) {
            left = MicrosecondsUntil(deadline);
            if (left == 0)
                return 0;
        }
        bool closed = false;
        if (const uint32_t error = Pump(left, closed))
            return error;
        if (closed)
            return kNetClosedByServer;
        // With no wait, one Pump is the only try, even if it brought only Telnet bytes.
        if (waitMicroseconds == 0)
            break;
    }
    // Copies at most n bytes; the rest stays in m_Pending for the next Read.
    got = uint32_t(std::min<qsizetype>(n, m_Pending.size()));
    std::copy_n(m_Pending.constData(), got, static_cast<char*>(buf));
    m_Pending.remove(0, got);
    return 0;
}

uint32_t CNetworkLine::Write(const void* buf, uint32_t n, int64_t /*waitMicroseconds*/,
                             uint32_t& put) {
    // The wait is ignored because SendAll has its own deadline. put is n or 0, never a part.
    put = 0;
    const QByteArrayView data(static_cast<const char*>(buf), n);
    // Stamped before the bytes leave: an answer cannot come earlier.
    const int64_t writtenNs = RealtimeNs();
    const uint32_t error =
        SendAll(m_Url.Kind == NetworkPortKind::Rfc2217 ? CTelnetCodec::EscapeData(data)
                                                       : data.toByteArray());
    if (error == 0) {
        put = n;
        // An empty write does not start an answer-time measurement.
        if (n > 0) {
            m_nWrittenNs = writtenNs;
            m_bAwaitingAnswer = true;
        }
    }
    return error;
}

uint32_t CNetworkLine::PurgeReceive() {
    // Take in what has arrived, so that it is dropped too, and learn of a
    // server that hung up meanwhile.
    for (;;) {
        short revents = 0;
        // A zero-wait poll: the loop ends as soon as nothing more is waiting.
        if (const uint32_t error = WaitFor(m_nSocket, POLLIN, 0, revents))
            return error;
        if (revents == 0)
            break;
        bool closed = false;
        if (const uint32_t error = Pump(0, closed))
            return error;
        if (closed)
            return kNetClosedByServer;
    }
    m_Pending.clear();
    // The purge request is sent only after the local buffer is cleared.
    if (m_Url.Kind == NetworkPortKind::Rfc2217)
        return SendAll(CTelnetCodec::ComPortCommand(telnet::kPurgeData,
                                                    QByteArray(1, char(telnet::kPurgeReceive))));
    return 0;
}

// Polls every millisecond until the socket's send queue reports zero bytes, or returns ETIMEDOUT
// after 10 s.
uint32_t CNetworkLine::Drain() {
    const auto deadline = Clock::now() + kConnectTimeout;
    for (;;) {
        int queued = 0;
        if (::ioctl(m_nSocket, SIOCOUTQ, &queued) < 0)
            return uint32_t(errno);
        if (queued == 0)
            return 0;
        if (Clock::now() >= deadline)
            return ETIMEDOUT;
        ::usleep(1000);
    }
}

} // namespace corvina::detail
