/*
 * Table-driven checks of ParseNetworkUrl and NetworkFailureCause. Each UrlCase row gives an input
 * text and either the expected kind, host, port and printable address, or, for an invalid row,
 * only that parsing fails and reports a non-empty problem. The failure test checks that every
 * cause text names the server as host:port and contains words for the specific cause.
 */
#include "networkurl.h"

#include <gtest/gtest.h>

using namespace corvina;

namespace {

// Kind, Host, Port and Address are compared only when Valid is true. For invalid rows they are
// placeholders.
struct UrlCase {
    const char* Text;
    bool Valid;
    NetworkPortKind Kind;
    const char* Host;
    int Port;
    const char* Address;
};

// Makes gtest print a failing row by its URL text instead of a raw byte dump.
void PrintTo(const UrlCase& row, std::ostream* os) {
    *os << row.Text;
}

class NetworkUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(NetworkUrlTest, Parses) {
    const UrlCase& row = GetParam();
    QString problem;
    const auto url = ParseNetworkUrl(QString::fromUtf8(row.Text), &problem);
    // ASSERT stops the test before url is dereferenced when validity differs. The parser's problem
    // text is shown as the reason.
    ASSERT_EQ(url.has_value(), row.Valid) << qPrintable(problem);
    if (!row.Valid) {
        EXPECT_FALSE(problem.isEmpty());
        return;
    }
    EXPECT_EQ(url->Kind, row.Kind);
    EXPECT_EQ(url->Host, QString::fromUtf8(row.Host));
    EXPECT_EQ(url->Port, row.Port);
    // Address() brackets IPv6 hosts again. For example, host fe80::1 with port 4001 gives
    // [fe80::1]:4001.
    EXPECT_EQ(url->Address(), QString::fromUtf8(row.Address));
}

constexpr auto kRfc = NetworkPortKind::Rfc2217;
constexpr auto kRaw = NetworkPortKind::RawTcp;

// The rows fix these rules: rfc2217 gives Rfc2217, while tcp and socket give RawTcp. Scheme case
// is ignored, and outer spaces and one trailing slash are dropped. IPv6 needs brackets, since
// fe80::1:4001 is rejected. A host and a port in 1..65535 are required, with no path, and other
// schemes or bare names fail.
INSTANTIATE_TEST_SUITE_P(
    Urls, NetworkUrlTest,
    ::testing::Values(
        UrlCase{"rfc2217://10.0.0.5:4001", true, kRfc, "10.0.0.5", 4001, "10.0.0.5:4001"},
        UrlCase{"tcp://station.example:7000", true, kRaw, "station.example", 7000,
                "station.example:7000"},
        UrlCase{"socket://10.0.0.5:4001", true, kRaw, "10.0.0.5", 4001, "10.0.0.5:4001"},
        UrlCase{"RFC2217://host:1/", true, kRfc, "host", 1, "host:1"},
        UrlCase{"rfc2217://[fe80::1]:4001", true, kRfc, "fe80::1", 4001, "[fe80::1]:4001"},
        UrlCase{"  tcp://[::1]:65535  ", true, kRaw, "::1", 65535, "[::1]:65535"},
        UrlCase{"rfc2217://fe80::1:4001", false, kRfc, "", 0, ""},
        UrlCase{"rfc2217://10.0.0.5", false, kRfc, "", 0, ""},
        UrlCase{"tcp://:4001", false, kRaw, "", 0, ""},
        UrlCase{"tcp://host:0", false, kRaw, "", 0, ""},
        UrlCase{"tcp://host:65536", false, kRaw, "", 0, ""},
        UrlCase{"tcp://host:4001/path", false, kRaw, "", 0, ""},
        UrlCase{"telnet://host:23", false, kRaw, "", 0, ""},
        UrlCase{"COM3", false, kRaw, "", 0, ""}));

// Plain errno values and the kNet codes share one uint32_t space, and every one is checked against
// the same URL.
TEST(NetworkFailureCauseTest, NamesTheServerAndTheCause) {
    const QString url = QStringLiteral("rfc2217://10.0.0.5:4001");
    const struct {
        uint32_t Error;
        const char* Words;
    } rows[] = {
        {ECONNREFUSED, "connection refused"},
        {EHOSTUNREACH, "host unreachable"},
        {ENETUNREACH, "no route"},
        {ETIMEDOUT, "within 10 s"},
        {kNetClosedByServer, "closed the connection"},
        {EBUSY, "in use"},
        {kNetDeviceOpenFailure, "Device open failure"},
        {kNetWrongUrlKind, "wrong URL kind"},
        {kNetNotAcknowledged, "did not acknowledge"},
    };
    for (const auto& row : rows) {
        const QString cause = NetworkFailureCause(row.Error, url);
        // The server is named by host:port, not by the whole URL.
        EXPECT_TRUE(cause.contains(QLatin1String("10.0.0.5:4001"))) << qPrintable(cause);
        EXPECT_TRUE(cause.contains(QLatin1String(row.Words))) << qPrintable(cause);
    }
    // A lookup failure names only the host, in quotes, without the port.
    EXPECT_TRUE(NetworkFailureCause(kNetNameNotFound, QStringLiteral("tcp://nohost.invalid:1"))
                    .contains(QLatin1String("'nohost.invalid' was not found")));
}

} // namespace
