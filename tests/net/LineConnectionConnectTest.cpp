#include "net/LineConnection.h"

#include "NetFixtures.h"
#include "ScopedFileLimit.h"
#include "net/ConnectionClosedError.h"
#include "net/NetworkError.h"

#include <gtest/gtest.h>

#include <chrono>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace sendolin {
namespace {

using test::ConnectedClient;
using test::FakeServer;
using test::FakeServerOptions;
using test::FullBacklogPort;
using test::RefusingPort;

struct Status {
    ConnectionStatus status;
    std::string text;
    bool operator==(const Status&) const = default;
};

void RecordStatuses(LineConnection& connection, std::vector<Status>& statuses)
{
    connection.Progress().OnStatus = [&statuses](ConnectionStatus status, const std::string& text) {
        statuses.push_back({status, text});
    };
}

TEST(LineConnectionTest, RefusedConnectionRaises10061AndLeavesNoSocketBehind)
{
    RefusingPort refusing;
    FakeServer server({"S: 220 ready"});
    LineConnection client;
    client.SetHost("127.0.0.1");
    client.SetPort(refusing.Port());
    try {
        client.ConnectToHost();
        FAIL() << "no error";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.Code(), NetError::ConnectionRefused);
        EXPECT_EQ(error.Message(), "Socket-Fehler # 10061\r\nVerbindung abgelehnt.");
    }
    EXPECT_FALSE(client.SocketHandle().IsOpen());

    client.SetPort(server.Port());
    client.ConnectToHost();
    EXPECT_EQ(client.ReadReply().code, 220);
}

TEST(LineConnectionTest, UnresolvableHostRaisesTheResolverNumber)
{
    LineConnection client;
    std::vector<Status> statuses;
    RecordStatuses(client, statuses);
    client.SetHost(test::kUnresolvableHost);
    client.SetPort(25);
    try {
        client.ConnectToHost();
        FAIL() << "no error";
    } catch (const NetworkError& error) {
        EXPECT_GE(Number(error.Code()), Number(NetError::HostNotFound));
        EXPECT_LE(Number(error.Code()), Number(NetError::NoData));
        EXPECT_EQ(error.Message(), "Socket-Fehler # " + std::to_string(Number(error.Code())) + "\r\n");
    }
    EXPECT_FALSE(client.SocketHandle().IsOpen());
    EXPECT_EQ(statuses.front(),
              (Status{ConnectionStatus::Resolving, "Host-Name " + test::kUnresolvableHost + " wird aufgelöst."}));
}

TEST(LineConnectionTest, SecondConnectRaisesAlreadyConnectedAndLeavesTheConnectionWorking)
{
    FakeServer server({"C:", "S: 250 still here"});
    auto client = ConnectedClient(server);
    try {
        client->ConnectToHost();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.Message(), "Verbindung besteht bereits.");
    }
    EXPECT_EQ(client->SendCommand("NOOP").code, 250);
    client->CloseConnection();
    EXPECT_EQ(server.Connections().size(), 1u);
}

TEST(LineConnectionTest, StatusesNameTheStagesAndTheDottedPeer)
{
    struct Case {
        const char* host;
        std::vector<Status> connectStatuses;
    };
    const Case cases[] = {
        {"127.0.0.1",
         {{ConnectionStatus::Connecting, "Verbinden mit 127.0.0.1."}, {ConnectionStatus::Connected, "Verbunden."}}},
        {"LocalHost",
         {{ConnectionStatus::Resolving, "Host-Name LocalHost wird aufgelöst."},
          {ConnectionStatus::Connecting, "Verbinden mit 127.0.0.1."},
          {ConnectionStatus::Connected, "Verbunden."}}},
    };
    FakeServer server({});
    for (const Case& c : cases) {
        LineConnection client;
        std::vector<Status> statuses;
        RecordStatuses(client, statuses);
        client.SetHost(c.host);
        client.SetPort(server.Port());

        client.ConnectToHost();
        EXPECT_EQ(statuses, c.connectStatuses) << c.host;
        EXPECT_EQ(client.SocketHandle().PeerIP(), "127.0.0.1");
        EXPECT_EQ(client.SocketHandle().PeerPort(), server.Port());

        statuses.clear();
        client.CloseConnection();
        EXPECT_EQ(statuses,
                  (std::vector<Status>{{ConnectionStatus::Disconnecting, "Verbindung zu 127.0.0.1 wird getrennt."},
                                       {ConnectionStatus::Disconnected, "Nicht verbunden."}}));
    }
}

TEST(LineConnectionTest, UseNagleFalseSwitchesNoDelayOn)
{
    FakeServer server({});
    for (const bool useNagle : {true, false}) {
        LineConnection client;
        client.SetHost("127.0.0.1");
        client.SetPort(server.Port());
        client.SetUseNagle(useNagle);
        client.ConnectToHost();

        int noDelay = -1;
        socklen_t length = sizeof noDelay;
        ASSERT_EQ(::getsockopt(client.SocketHandle().Handle(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
        EXPECT_EQ(noDelay != 0, !useNagle);
        EXPECT_EQ(client.SocketHandle().IP(), "127.0.0.1");
        EXPECT_NE(client.SocketHandle().Port(), 0);
    }
}

TEST(LineConnectionTest, NoSocketAvailableRaisesInvalidSocket)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers check a dynamic type through a pipe, which a process
    // without a free file descriptor cannot open.
    GTEST_SKIP() << "needs free file descriptors under the sanitizers";
#endif
    LineConnection client;
    client.SetHost("127.0.0.1");
    client.SetPort(25);
    test::ScopedFileLimit noFiles(0);
    ASSERT_TRUE(noFiles.Ok());
    try {
        client.ConnectToHost();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.Message(), "Socket kann nicht zugewiesen werden.");
    }
    EXPECT_FALSE(client.SocketHandle().IsOpen());
}

TEST(LineConnectionTest, IPv6LiteralConnectsBareAndInBracketsWithoutALookup)
{
    if (!test::HasIPv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback address";
    FakeServerOptions onIPv6;
    onIPv6.address = "::1";
    FakeServer server({"S: 220 over IPv6"}, onIPv6);
    for (const char* host : {"::1", "[::1]"}) {
        LineConnection client;
        std::vector<Status> statuses;
        RecordStatuses(client, statuses);
        client.SetHost(host);
        client.SetPort(server.Port());
        client.ConnectToHost();

        EXPECT_EQ(statuses, (std::vector<Status>{{ConnectionStatus::Connecting, "Verbinden mit ::1."},
                                                 {ConnectionStatus::Connected, "Verbunden."}}))
            << host;
        EXPECT_EQ(client.SocketHandle().PeerIP(), "::1");
        EXPECT_EQ(client.SocketHandle().IP(), "::1");
        EXPECT_EQ(client.ReadReply().code, 220);
        client.CloseConnection();
    }
}

// A client whose host resolves to the addresses the test names.
class FixedAddressClient : public LineConnection {
public:
    explicit FixedAddressClient(std::vector<std::string> addresses) : addresses_(std::move(addresses)) {}

protected:
    std::vector<std::string> ResolveHost(const std::string&) override { return addresses_; }

private:
    std::vector<std::string> addresses_;
};

TEST(LineConnectionTest, AddressesAreTriedInOrderUntilOneConnects)
{
    if (!test::HasIPv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback address";
    FakeServer server({"S: 220 second address"});
    RefusingPort refusing("::1", server.Port());
    FixedAddressClient client({"::1", "127.0.0.1"});
    std::vector<Status> statuses;
    RecordStatuses(client, statuses);
    client.SetHost("mail.test");
    client.SetPort(server.Port());
    client.ConnectToHost();

    EXPECT_EQ(statuses, (std::vector<Status>{{ConnectionStatus::Resolving, "Host-Name mail.test wird aufgelöst."},
                                             {ConnectionStatus::Connecting, "Verbinden mit ::1."},
                                             {ConnectionStatus::Connecting, "Verbinden mit 127.0.0.1."},
                                             {ConnectionStatus::Connected, "Verbunden."}}));
    EXPECT_EQ(client.SocketHandle().PeerIP(), "127.0.0.1");
    EXPECT_EQ(client.ReadReply().code, 220);
}

TEST(LineConnectionTest, WhenNoAddressConnectsTheLastFailureIsRaised)
{
    if (!test::HasIPv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback address";
    // The first address refuses (10061), the second never answers (10060).
    FullBacklogPort silent("127.0.0.1");
    RefusingPort refusing("::1", silent.Port());
    FixedAddressClient client({"::1", "127.0.0.1"});
    client.SetHost("mail.test");
    client.SetPort(silent.Port());
    client.SetConnectTimeout(std::chrono::milliseconds(200));
    try {
        client.ConnectToHost();
        FAIL() << "no error";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.Code(), NetError::TimedOut);
    }
    EXPECT_FALSE(client.SocketHandle().IsOpen());
}

TEST(LineConnectionTest, ConnectThatDoesNotStandWithinTheLimitRaises10060)
{
    FullBacklogPort silent;
    FakeServer server({"S: 220 ready"});
    LineConnection client;
    client.SetHost("127.0.0.1");
    client.SetPort(silent.Port());
    client.SetConnectTimeout(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    try {
        client.ConnectToHost();
        FAIL() << "no error";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.Code(), NetError::TimedOut);
        EXPECT_EQ(error.Message(), "Socket-Fehler # 10060\r\nZeitüberschreitung bei Verbindung.");
    }
    // It waited for the limit, not for the system's own minutes.
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(30));
    EXPECT_FALSE(client.SocketHandle().IsOpen());

    // A limited connect that succeeds leaves a blocking socket behind, which
    // the plain sends rely on.
    client.SetPort(server.Port());
    client.ConnectToHost();
    EXPECT_EQ(::fcntl(client.SocketHandle().Handle(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(client.ReadReply().code, 220);
}

} // namespace
} // namespace sendolin
