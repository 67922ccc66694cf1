// The Telnet side of a network port that speaks the COM Port Control option
// (RFC 2217): what the device server sends is split into the serial line's
// data and Telnet commands, and what goes out is escaped.
//
// The codec does no input or output of its own. Feed() takes the bytes of a
// read in any pieces (a command may be split anywhere, also between IAC and
// the byte after it); the data bytes come out in order with every doubled
// IAC undoubled, and the answers the option negotiation calls for collect in
// TakeReplies(), to be written to the server before anything else.
//
// Negotiation: this side offers WILL BINARY, DO BINARY and WILL
// COM-PORT-OPTION (Greeting()). It agrees to BINARY both ways, to
// SUPPRESS-GO-AHEAD both ways and to the server's ECHO; every other option
// is refused. An answer is sent only when the option's state changes, so two
// sides that both insist never loop.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <optional>

namespace corvina {

namespace telnet {
inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kSe = 240;

inline constexpr uint8_t kBinary = 0;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;
inline constexpr uint8_t kComPortOption = 44;

// COM-PORT-OPTION commands as the client sends them; the server answers with
// the same code plus kServerOffset.
inline constexpr uint8_t kSetBaudRate = 1;
inline constexpr uint8_t kSetDataSize = 2;
inline constexpr uint8_t kSetParity = 3;
inline constexpr uint8_t kSetStopSize = 4;
inline constexpr uint8_t kSetControl = 5;
inline constexpr uint8_t kPurgeData = 12;
inline constexpr uint8_t kServerOffset = 100;

// SET-PARITY values.
inline constexpr uint8_t kParityNone = 1;
inline constexpr uint8_t kParityOdd = 2;
inline constexpr uint8_t kParityEven = 3;
inline constexpr uint8_t kParityMark = 4;
inline constexpr uint8_t kParitySpace = 5;
// SET-STOPSIZE values.
inline constexpr uint8_t kStopOne = 1;
inline constexpr uint8_t kStopTwo = 2;
inline constexpr uint8_t kStopOneAndHalf = 3;
// PURGE-DATA value: the server's buffer of data received from the device.
inline constexpr uint8_t kPurgeReceive = 1;
} // namespace telnet

class CTelnetCodec {
public:
    // The opening offers: IAC WILL BINARY, IAC DO BINARY, IAC WILL
    // COM-PORT-OPTION. Marks them as asked, so that the server's agreement
    // is not answered again.
    QByteArray Greeting();

    // Splits received bytes into data (appended to `data`) and commands.
    void Feed(QByteArrayView bytes, QByteArray& data);

    // The negotiation answers collected since the last call.
    QByteArray TakeReplies();

    // Data bytes as they go on the wire: every 0xFF doubled.
    static QByteArray EscapeData(QByteArrayView data);

    // IAC SB COM-PORT-OPTION <command> <value, IAC doubled> IAC SE.
    static QByteArray ComPortCommand(uint8_t command, QByteArrayView value);
    // The four bytes of a SET-BAUDRATE value, most significant first.
    static QByteArray BaudRateValue(uint32_t baud);

    // The value of the last answer to a COM-PORT-OPTION command (the
    // client's code, not the server's), with its sequence number; nothing
    // before the first answer. The number grows with every answer, so a
    // caller can tell a fresh answer from an old one.
    std::optional<QByteArray> Answer(uint8_t command) const;
    uint64_t AnswerSerial(uint8_t command) const { return m_AnswerSerial[command & 0x1f]; }

    // True once the server has agreed to COM-PORT-OPTION (DO COM-PORT-OPTION).
    bool ComPortAccepted() const { return m_Us[telnet::kComPortOption] == State::Yes; }
    // True once the server refused it (DONT COM-PORT-OPTION).
    bool ComPortRefused() const { return m_Us[telnet::kComPortOption] == State::Refused; }
    // True once any Telnet command came in.
    bool SawCommand() const { return m_bSawCommand; }

private:
    enum class State : uint8_t { No, Asked, Yes, Refused };
    enum class Parse : uint8_t { Data, Iac, Option, Sub, SubIac };

    void OnOption(uint8_t verb, uint8_t option);
    void OnSubnegotiation();
    static bool WeAccept(uint8_t option);
    static bool HeMayDo(uint8_t option);

    Parse m_Parse = Parse::Data;
    uint8_t m_Verb = 0;
    QByteArray m_Sub;
    QByteArray m_Replies;
    std::array<State, 256> m_Us{};  // options this side performs
    std::array<State, 256> m_Him{}; // options the server performs
    std::array<std::optional<QByteArray>, 32> m_Answers{};
    std::array<uint64_t, 32> m_AnswerSerial{};
    uint64_t m_nSerial = 0;
    bool m_bSawCommand = false;
};

} // namespace corvina
