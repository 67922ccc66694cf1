// The line of a network port: a TCP connection to a serial device server,
// raw or with RFC 2217, behind the same calls as a serial device (see
// serialport_platform.h). Every call returns 0 or an error code (errno or
// one of the kNet... codes of networkurl.h).
#pragma once

#include "networkurl.h"
#include "portline.h"
#include "serialport_platform.h"
#include "telnetcodec.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace corvina::detail {

class CNetworkLine : public CPortLine {
public:
    ~CNetworkLine() override;

    // Connects (at most 10 s), sets TCP_NODELAY and, for rfc2217://,
    // negotiates BINARY and COM-PORT-OPTION. What the server sends before
    // the line is in use (a greeting) is discarded. A server that hangs up
    // at once is read for its reason: "in use" gives EBUSY, "Device open
    // failure" kNetDeviceOpenFailure. Telnet commands on a tcp:// URL give
    // kNetWrongUrlKind.
    static uint32_t Open(const NetworkPortUrl& url, std::unique_ptr<CNetworkLine>& line);

    // rfc2217://: sends SET-BAUDRATE, SET-DATASIZE, SET-PARITY and
    // SET-STOPSIZE and checks each acknowledged value (kNetNotAcknowledged
    // otherwise). Flow control other than none is asked with SET-CONTROL;
    // DTR and RTS are never touched. tcp://: nothing can be set; returns 0.
    uint32_t ApplyLineSettings(const LineSettings& settings) override;

    uint32_t Read(void* buf, uint32_t n, int64_t waitMicroseconds, uint32_t& got) override;
    uint32_t Write(const void* buf, uint32_t n, int64_t waitMicroseconds, uint32_t& put) override;
    // Drops what was received and not read; rfc2217:// also asks the server
    // to purge its receive buffer (PURGE-DATA).
    uint32_t PurgeReceive() override;
    // Returns once the connection has handed over every byte written.
    uint32_t Drain() override;

    // The smallest round trip seen so far (connection, acknowledged
    // settings), in milliseconds.
    int RoundTripMs() const override { return m_nRoundTripMs; }
    QString NetworkUrl() const override { return m_Url.Url; }
    // The smallest time from a write to the first data byte after it that
    // the kernel saw arrive, in milliseconds (rounded up); -1 while none was
    // measured. It includes what the connection cannot see: the server's
    // serial side and its buffering.
    int AnswerTimeMs() const override { return m_nAnswerTimeMs; }
    // Starts from an answer time measured on an earlier connection to the
    // same server; a smaller one measured on this connection replaces it.
    void SeedAnswerTime(int ms) override;
    // How much later than over a cable an answer comes: the round trip,
    // or the answer time when that is longer.
    int AnswerDelayMs() const override { return std::max(m_nRoundTripMs, m_nAnswerTimeMs); }
    const NetworkPortUrl& Url() const { return m_Url; }

private:
    CNetworkLine() = default;
    uint32_t Negotiate();
    uint32_t ReadGreeting();
    // Reads what the socket has within waitMicroseconds into m_Pending
    // (through the codec for rfc2217://). Sets `closed` when the server hung
    // up; its last words stay in m_Pending.
    uint32_t Pump(int64_t waitMicroseconds, bool& closed);
    uint32_t SendAll(const QByteArray& bytes);
    uint32_t ClassifyHangUp() const;
    void NoteRoundTrip(int64_t microseconds);
    // Data bytes arrived, the first of them at arrivedNs (CLOCK_REALTIME).
    void NoteDataArrived(int64_t arrivedNs);

    int m_nSocket = -1;
    NetworkPortUrl m_Url;
    CTelnetCodec m_Codec;
    QByteArray m_Pending; // data received and not yet read
    int m_nRoundTripMs = 0;
    bool m_bRoundTripKnown = false;
    int m_nAnswerTimeMs = -1;
    int64_t m_nWrittenNs = 0; // the last write (CLOCK_REALTIME)
    bool m_bAwaitingAnswer = false;
};

} // namespace corvina::detail
