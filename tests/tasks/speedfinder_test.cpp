// Finding the logger's bit rate: the handshake alone at each bit rate until
// one answers, against the simulated logger on a line that garbles any other
// bit rate.
#include "speedfinder.h"
#include "tasktestsupport.h"

using namespace corvina;
using namespace corvina::test;

namespace {

class SpeedFinderTest : public SimulatedLogger {
protected:
    SpeedFinderTest() : SimulatedLogger(SimLine::InMemory) {}

    // A few bit rates of the list: each silent one costs seconds.
    const QStringList m_Speeds{QStringLiteral("2400"), QStringLiteral("9600"),
                               QStringLiteral("115200")};

    SpeedSearch Find() {
        CCommandExchange exchange(theSerialPort, kQuickPacing);
        return FindLoggerSpeed(QStringLiteral("COM%1").arg(kSimPort), m_Speeds, m_Host, exchange);
    }
    // Every command the logger heard belongs to the handshake.
    void ExpectOnlyTheHandshake() const {
        for (const QByteArray& command : Wire())
            EXPECT_TRUE(command == "\r" || command == "Exit\r" || command == "Service\r")
                << command.constData();
    }
};

TEST_F(SpeedFinderTest, FindsTheBitRateWithTheHandshakeOnly) {
    for (const int speed : {9600, 115200}) {
        SCOPED_TRACE(speed);
        m_Sim.ClearReceivedCommands();
        m_Sim.SetFaults({.checkSpeed = true});
        m_Sim.SetLineSpeed(speed);
        const SpeedSearch search = Find();
        EXPECT_EQ(search.found, QString::number(speed));
        EXPECT_EQ(search.result, kResultOk);
        EXPECT_EQ(search.tried.last(), QString::number(speed));
        // What the logger heard: the handshake and its end, nothing else.
        ExpectOnlyTheHandshake();
        EXPECT_EQ(Wire().mid(Wire().size() - 4),
                  (QList<QByteArray>{"\r", "Exit\r", "Service\r", "Exit\r"}));
        EXPECT_FALSE(m_Sim.InServiceMode());
        EXPECT_FALSE(theSerialPort.IsOpen());
    }
}

TEST_F(SpeedFinderTest, ASilentPortTriesEveryBitRateAndFindsNone) {
    m_Sim.SetFaults({.silent = true});
    const SpeedSearch search = Find();
    EXPECT_TRUE(search.found.isEmpty());
    EXPECT_EQ(search.result, kResultNoResponse);
    EXPECT_EQ(search.tried, m_Speeds);
    ExpectOnlyTheHandshake();
    EXPECT_GE(Wire().count("Service\r"), m_Speeds.size()); // tried at each bit rate
    EXPECT_FALSE(theSerialPort.IsOpen());
}

TEST(LinkPanelSpeedsTest, AreTheListsBitRates) {
    EXPECT_EQ(LinkPanelSpeeds(),
              (QStringList{"1200", "2400", "9600", "19200", "38400", "57600", "115200"}));
}

TEST_F(SpeedFinderTest, AMissingPortIsAPortFailure) {
    CCommandExchange exchange(theSerialPort, kQuickPacing);
    const SpeedSearch search = FindLoggerSpeed(QStringLiteral("COM%1").arg(kMissingPort),
                                               LinkPanelSpeeds(), m_Host, exchange);
    EXPECT_TRUE(search.found.isEmpty());
    EXPECT_EQ(search.result, kResultPortFailure);
    EXPECT_FALSE(search.failure.isEmpty());
}

} // namespace
