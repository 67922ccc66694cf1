/*
 * Decodes Telnet with a byte-at-a-time state machine whose state (m_Parse, m_Verb, m_Sub) carries
 * over between Feed calls, so a command split across reads is reassembled. An option verb goes to
 * OnOption, which updates the per-option states in m_Us and m_Him and queues any answer in
 * m_Replies until TakeReplies hands it out. A finished subnegotiation goes to OnSubnegotiation,
 * which stores a COM-PORT-OPTION answer under its client command code, stamped with a rising
 * serial number. The static helpers build outgoing bytes and touch no state.
 */
#include "telnetcodec.h"

namespace corvina {

using namespace telnet;

namespace {

// Builds the three bytes IAC, verb, option.
QByteArray Command(uint8_t verb, uint8_t option) {
    QByteArray bytes;
    bytes.append(char(kIac));
    bytes.append(char(verb));
    bytes.append(char(option));
    return bytes;
}

} // namespace

// The options this side agrees to perform when the server sends DO.
bool CTelnetCodec::WeAccept(uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

// The options the server may perform when it sends WILL. ECHO is accepted from the server but
// never offered by this side.
bool CTelnetCodec::HeMayDo(uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead || option == kEcho;
}

QByteArray CTelnetCodec::Greeting() {
    m_Us[kBinary] = State::Asked;
    m_Him[kBinary] = State::Asked;
    // Only this side performs COM-PORT-OPTION, so m_Him for it stays untouched.
    m_Us[kComPortOption] = State::Asked;
    return Command(kWill, kBinary) + Command(kDo, kBinary) + Command(kWill, kComPortOption);
}

void CTelnetCodec::Feed(QByteArrayView bytes, QByteArray& data) {
    for (const char c : bytes) {
        const auto b = uint8_t(c);
        switch (m_Parse) {
        case Parse::Data:
            if (b == kIac)
                m_Parse = Parse::Iac;
            else
                data.append(c);
            break;
        case Parse::Iac:
            // IAC IAC is one escaped 0xFF data byte.
            if (b == kIac) {
                data.append(c);
                m_Parse = Parse::Data;
            } else if (b >= kWill && b <= kDont) {
                m_Verb = b;
                m_Parse = Parse::Option;
            } else if (b == kSb) {
                m_Sub.clear();
                m_Parse = Parse::Sub;
            } else {
                // NOP, GA, AYT and the like carry nothing for a serial line.
                m_bSawCommand = true;
                m_Parse = Parse::Data;
            }
            break;
        case Parse::Option:
            // Every option byte 0..255 has an entry in the 256-entry state arrays.
            OnOption(m_Verb, b);
            m_Parse = Parse::Data;
            break;
        case Parse::Sub:
            // Inside a subnegotiation, bytes collect in m_Sub until an IAC.
            if (b == kIac)
                m_Parse = Parse::SubIac;
            else
                m_Sub.append(c);
            break;
        case Parse::SubIac:
            if (b == kIac) {
                m_Sub.append(c);
                m_Parse = Parse::Sub;
            } else if (b == kSe) {
                OnSubnegotiation();
                m_Parse = Parse::Data;
            } else {
                // A broken subnegotiation: drop it and take the byte as a
                // command after IAC.
                m_Sub.clear();
                m_Parse = Parse::Iac;
                const char again = c;
                // The byte is fed again in the Iac state, which never recurses. For example, IAC
                // SB ... IAC WILL 1 drops the partial subnegotiation and handles WILL ECHO.
                Feed(QByteArrayView(&again, 1), data);
            }
            break;
        }
    }
}

void CTelnetCodec::OnOption(uint8_t verb, uint8_t option) {
    m_bSawCommand = true;
    // These are references, so the assignments below update the stored states.
    State& us = m_Us[option];
    State& him = m_Him[option];
    switch (verb) {
    case kDo:
        if (WeAccept(option)) {
            // A DO for an option already performed or offered gets no reply. So the server's DO
            // COM-PORT-OPTION after Greeting only turns Asked into Yes, and ComPortAccepted
            // becomes true.
            if (us != State::Yes && us != State::Asked)
                m_Replies += Command(kWill, option);
            us = State::Yes;
        } else if (us != State::Refused) {
            m_Replies += Command(kWont, option);
            us = State::Refused;
        }
        break;
    case kDont:
        // WONT is sent only if the option was in use. An offer still Asked becomes Refused
        // silently, which is how a DONT COM-PORT-OPTION after Greeting makes ComPortRefused true.
        if (us == State::Yes)
            m_Replies += Command(kWont, option);
        us = State::Refused;
        break;
    case kWill:
        if (HeMayDo(option)) {
            if (him != State::Yes && him != State::Asked)
                m_Replies += Command(kDo, option);
            him = State::Yes;
        } else if (him != State::Refused) {
            m_Replies += Command(kDont, option);
            him = State::Refused;
        }
        break;
    case kWont:
        if (him == State::Yes)
            m_Replies += Command(kDont, option);
        him = State::Refused;
        break;
    default:
        break;
    }
}

void CTelnetCodec::OnSubnegotiation() {
    m_bSawCommand = true;
    if (m_Sub.size() < 2 || uint8_t(m_Sub[0]) != kComPortOption)
        return;
    const auto code = uint8_t(m_Sub[1]);
    // Only server codes 100..131 are kept. For example, 112 (the answer to PURGE-DATA) is stored
    // under command 12; anything else is ignored.
    if (code < kServerOffset || code - kServerOffset >= m_Answers.size())
        return;
    const uint8_t command = code - kServerOffset;
    // The value is every byte after the code; doubled IACs were already undoubled while parsing.
    m_Answers[command] = m_Sub.mid(2);
    // The serial is pre-incremented, so the first answer gets 1 and 0 means no answer yet.
    m_AnswerSerial[command] = ++m_nSerial;
}

QByteArray CTelnetCodec::TakeReplies() {
    QByteArray replies;
    // Swapping leaves m_Replies empty, so each reply is handed out once.
    replies.swap(m_Replies);
    return replies;
}

QByteArray CTelnetCodec::EscapeData(QByteArrayView data) {
    QByteArray out;
    out.reserve(data.size());
    for (const char c : data) {
        out.append(c);
        if (uint8_t(c) == kIac)
            out.append(c);
    }
    return out;
}

QByteArray CTelnetCodec::ComPortCommand(uint8_t command, QByteArrayView value) {
    QByteArray out;
    out.append(char(kIac));
    out.append(char(kSb));
    out.append(char(kComPortOption));
    out.append(char(command));
    out += EscapeData(value);
    out.append(char(kIac));
    out.append(char(kSe));
    return out;
}

QByteArray CTelnetCodec::BaudRateValue(uint32_t baud) {
    QByteArray value(4, '\0');
    // For example 9600 is 0x00002580, which gives the bytes 00 00 25 80.
    value[0] = char(baud >> 24);
    value[1] = char(baud >> 16);
    value[2] = char(baud >> 8);
    value[3] = char(baud);
    return value;
}

std::optional<QByteArray> CTelnetCodec::Answer(uint8_t command) const {
    // A code beyond the 32 stored slots yields nothing.
    if (command >= m_Answers.size())
        return std::nullopt;
    return m_Answers[command];
}

} // namespace corvina
