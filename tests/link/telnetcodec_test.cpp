/*
 * Checks the telnet codec from both ends of the link. Feed turns raw wire bytes into plain data:
 * it undoubles 255, removes commands and subnegotiations, and must give the same result however
 * two reads split the wire. EscapeData and ComPortCommand build the bytes that go out. The
 * negotiation tests call Greeting first, then Feed the server's commands, and read the queued
 * answers through TakeReplies, which empties the queue. Com-port subnegotiation answers are kept
 * per command, each with a serial that grows on every new answer, so a caller can tell a fresh
 * acknowledgement from an old one.
 */
#include "telnetcodec.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace corvina;
using namespace corvina::telnet;

namespace {

// Builds wire bytes from ints so that values above 127, such as 255, can be written as numbers;
// char(v) keeps the low eight bits, so 255 becomes the byte 0xFF.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// ---- Data: IAC doubling and undoubling, also across split reads --------

struct FeedCase {
    // Name is what PrintTo shows for a failing case, Wire is what arrives, and Data is what Feed
    // must hand out for it.
    const char* Name;
    QByteArray Wire;
    QByteArray Data;
};

// Makes gtest print only the case name when a case fails, not a dump of the whole struct.
void PrintTo(const FeedCase& row, std::ostream* os) {
    *os << row.Name;
}

class TelnetFeedTest : public ::testing::TestWithParam<FeedCase> {};

// Every way of cutting the wire into two reads gives the same data: a
// sequence split after IAC, inside a subnegotiation or inside an option
// command must not leak a byte into the data or lose one.
TEST_P(TelnetFeedTest, GivesTheSameDataForEverySplit) {
    const FeedCase& row = GetParam();
    // cut runs from 0 to Wire.size() inclusive, so both an empty first read and an empty second
    // read are covered: a 12-byte wire gives 13 splits.
    for (qsizetype cut = 0; cut <= row.Wire.size(); ++cut) {
        // A fresh codec for each cut, so state left over from one split cannot hide a fault in
        // another.
        CTelnetCodec codec;
        QByteArray data;
        codec.Feed(QByteArrayView(row.Wire).first(cut), data);
        codec.Feed(QByteArrayView(row.Wire).sliced(cut), data);
        // Comparing hex strings shows every byte of a mismatch readably, zeros and 0xFF included.
        EXPECT_EQ(data.toHex(' '), row.Data.toHex(' ')) << "cut after byte " << cut;
    }
}

// In OptionBetweenData the three bytes 255 251 3 sit between 'a' and 'b', and only "ab" may come
// out. The subnegotiation cases carry zero bytes and a doubled 255 inside, and neither may end the
// subnegotiation early.
INSTANTIATE_TEST_SUITE_P(
    Wire, TelnetFeedTest,
    ::testing::Values(FeedCase{"PlainText", "OK\r\n", "OK\r\n"},
                      FeedCase{"DoubledIac", Bytes({'a', 255, 255, 'b'}), Bytes({'a', 255, 'b'})},
                      FeedCase{"TwoDoubledIacs", Bytes({255, 255, 255, 255}), Bytes({255, 255})},
                      FeedCase{"OptionBetweenData", Bytes({'a', 255, 251, 3, 'b'}), "ab"},
                      FeedCase{"NopDropped", Bytes({'a', 255, 241, 'b'}), "ab"},
                      FeedCase{"Subnegotiation",
                               Bytes({'x', 255, 250, 44, 101, 0, 0, 37, 128, 255, 240, 'y'}), "xy"},
                      FeedCase{"SubnegotiationWithDoubledIac",
                               Bytes({255, 250, 44, 101, 255, 255, 0, 0, 0, 255, 240, 'z'}), "z"},
                      FeedCase{"HighBytesKept", Bytes({0x80, 0xfe, 0x00}),
                               Bytes({0x80, 0xfe, 0x00})}));

// Only 255 is doubled: 254 and 0 pass unchanged, and two 255 in a row become four.
TEST(TelnetCodecTest, EscapeDoublesEveryIacAndNothingElse) {
    EXPECT_EQ(CTelnetCodec::EscapeData(Bytes({'a', 255, 0, 255, 255, 254})),
              Bytes({'a', 255, 255, 0, 255, 255, 255, 255, 254}));
    EXPECT_EQ(CTelnetCodec::EscapeData("Exit\r"), QByteArray("Exit\r"));
}

// The expected frames show the layout: 255 250 44, the command byte, the payload with any 255
// doubled, then 255 240.
TEST(TelnetCodecTest, ComPortCommandsAreFramedAndEscaped) {
    // 9600 = 0x00002580; a rate with an 0xFF byte must have it doubled.
    EXPECT_EQ(CTelnetCodec::ComPortCommand(kSetBaudRate, CTelnetCodec::BaudRateValue(9600)),
              Bytes({255, 250, 44, 1, 0, 0, 0x25, 0x80, 255, 240}));
    // 0x1ff gives the four bytes 00 00 01 FF. The FF is doubled, so the frame is one byte longer
    // than the 9600 frame.
    EXPECT_EQ(CTelnetCodec::ComPortCommand(kSetBaudRate, CTelnetCodec::BaudRateValue(0x1ff)),
              Bytes({255, 250, 44, 1, 0, 0, 1, 255, 255, 255, 240}));
    EXPECT_EQ(CTelnetCodec::ComPortCommand(kPurgeData, Bytes({kPurgeReceive})),
              Bytes({255, 250, 44, 12, 1, 255, 240}));
}

// ---- Option negotiation ------------------------------------------------

struct OptionCase {
    // FromServer is what the server sends after the greeting; Replies is what TakeReplies must
    // return for it.
    const char* Name;
    QByteArray FromServer;
    QByteArray Replies;
};

void PrintTo(const OptionCase& row, std::ostream* os) {
    *os << row.Name;
}

class TelnetOptionTest : public ::testing::TestWithParam<OptionCase> {};

// Greeting comes first because the codec answers relative to its own offers: the server agreeing
// to something the codec offered must not be answered again.
TEST_P(TelnetOptionTest, AnswersOnlyWhatChanges) {
    const OptionCase& row = GetParam();
    CTelnetCodec codec;
    codec.Greeting();
    QByteArray data;
    codec.Feed(row.FromServer, data);
    EXPECT_EQ(codec.TakeReplies().toHex(' '), row.Replies.toHex(' '));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_TRUE(codec.TakeReplies().isEmpty()) << "replies are handed out once";
}

// Only changes are answered. A request for an offered option is accepted, an unknown option is
// refused once with WONT or DONT, a repeated request gets no second reply, and a WONT for an
// option never agreed gets none. This keeps both sides from answering each other forever.
INSTANTIATE_TEST_SUITE_P(
    Negotiation, TelnetOptionTest,
    ::testing::Values(
        // Agreement to what we offered needs no answer (no loop).
        OptionCase{"AgreesToOurOffers", Bytes({255, 253, 0, 255, 251, 0, 255, 253, 44}), {}},
        OptionCase{"ServerAsksSuppressGoAhead", Bytes({255, 253, 3}), Bytes({255, 251, 3})},
        OptionCase{"ServerOffersSuppressGoAhead", Bytes({255, 251, 3}), Bytes({255, 253, 3})},
        OptionCase{"ServerOffersEcho", Bytes({255, 251, 1}), Bytes({255, 253, 1})},
        OptionCase{"AskedTwiceAnsweredOnce", Bytes({255, 253, 3, 255, 253, 3}),
                   Bytes({255, 251, 3})},
        OptionCase{"UnknownOptionRefused", Bytes({255, 253, 24, 255, 251, 31}),
                   Bytes({255, 252, 24, 255, 254, 31})},
        OptionCase{"RefusedOnceOnly", Bytes({255, 253, 24, 255, 253, 24}), Bytes({255, 252, 24})},
        OptionCase{"DontAfterAgreementAnswered", Bytes({255, 253, 0, 255, 254, 0}),
                   Bytes({255, 252, 0})},
        OptionCase{"WontWithoutAgreementSilent", Bytes({255, 252, 5}), {}}));

// ComPortAccepted becomes true only once the server's DO 44 has been fed, not when the greeting is
// sent.
TEST(TelnetCodecTest, GreetingOffersBinaryBothWaysAndComPort) {
    CTelnetCodec codec;
    EXPECT_EQ(codec.Greeting(), Bytes({255, 251, 0, 255, 253, 0, 255, 251, 44}));
    EXPECT_FALSE(codec.ComPortAccepted());
    QByteArray data;
    codec.Feed(Bytes({255, 253, 44}), data);
    EXPECT_TRUE(codec.ComPortAccepted());
}

// A refusal sets ComPortRefused and leaves ComPortAccepted false, so a caller can tell a refusal
// apart from no answer yet.
TEST(TelnetCodecTest, ComPortRefusalIsSeen) {
    CTelnetCodec codec;
    codec.Greeting();
    QByteArray data;
    codec.Feed(Bytes({255, 254, 44}), data);
    EXPECT_TRUE(codec.ComPortRefused());
    EXPECT_FALSE(codec.ComPortAccepted());
}

TEST(TelnetCodecTest, AnswersAreKeptPerCommandWithAFreshSerial) {
    CTelnetCodec codec;
    QByteArray data;
    EXPECT_FALSE(codec.Answer(kSetBaudRate).has_value());
    // The serial is read before any answer so that its growth can be checked afterwards.
    const uint64_t before = codec.AnswerSerial(kSetBaudRate);
    // SET-BAUDRATE 9600 and SET-DATASIZE 8 acknowledged, split mid-value.
    const QByteArray wire =
        Bytes({255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240, 255, 250, 44, 102, 8, 255, 240});
    // The first read ends inside the baud value, so nothing may be stored until the closing 255
    // 240 arrives in the second read.
    codec.Feed(wire.first(6), data);
    EXPECT_FALSE(codec.Answer(kSetBaudRate).has_value());
    codec.Feed(wire.sliced(6), data);
    // The answer code 101 is stored under kSetBaudRate and 102 under kSetDataSize, so the codec
    // maps each server answer back to the command it acknowledges.
    EXPECT_EQ(codec.Answer(kSetBaudRate), CTelnetCodec::BaudRateValue(9600));
    EXPECT_EQ(codec.Answer(kSetDataSize), Bytes({8}));
    EXPECT_GT(codec.AnswerSerial(kSetBaudRate), before);
    const uint64_t first = codec.AnswerSerial(kSetBaudRate);
    // A second answer to the same command replaces the stored value (115200 = 0x0001C200) and
    // raises the serial again.
    codec.Feed(Bytes({255, 250, 44, 101, 0, 1, 0xc2, 0, 255, 240}), data);
    EXPECT_GT(codec.AnswerSerial(kSetBaudRate), first);
    EXPECT_EQ(codec.Answer(kSetBaudRate), CTelnetCodec::BaudRateValue(115200));
    EXPECT_TRUE(data.isEmpty());
    // SawCommand becomes true once any telnet command has arrived; plain text alone leaves it
    // false, as the next test shows.
    EXPECT_TRUE(codec.SawCommand());
}

TEST(TelnetCodecTest, PlainDataIsNoTelnet) {
    CTelnetCodec codec;
    QByteArray data;
    codec.Feed("Service mode started\r\n", data);
    EXPECT_FALSE(codec.SawCommand());
}

} // namespace
