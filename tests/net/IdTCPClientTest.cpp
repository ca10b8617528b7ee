/*
 * Checks how TIdTCPClient connects, reports its progress and closes, using a fake server on the
 * same machine and a port that refuses connections. Failures are compared by exception type,
 * Winsock-style number and exact German message, since callers can see all three. After a failed
 * connect the socket handle must be closed again, while a second connect on a live connection must
 * leave it untouched. Progress is captured through the OnStatus event and compared as an ordered
 * list of stage and text.
 */
#include "net/IdTCPClient.h"

#include "mail/IdException.h"
#include "NetFixtures.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace sendolin {
namespace {

using test::ConnectedClient;
using test::FakeServer;
using test::RefusingPort;

// The defaulted comparison lets a whole vector of statuses be checked in one EXPECT_EQ, order
// included.
struct Status {
    TIdStatus status;
    std::string text;
    bool operator==(const Status&) const = default;
};

// The handler appends to the caller's vector by reference, so clearing that vector between steps
// starts a new record without setting the handler again.
void RecordStatuses(TIdComponent& component, std::vector<Status>& statuses)
{
    component.OnStatus = [&statuses](TIdComponent&, TIdStatus status, const std::string& text) {
        statuses.push_back({status, text});
    };
}

TEST(IdTCPClientTest, RefusedConnectionRaises10061AndLeavesNoSocketBehind)
{
    RefusingPort refusing;
    FakeServer server({"S: 220 ready"});
    TIdTCPClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(refusing.Port());
    try {
        client.ConnectToHost();
        FAIL() << "no error";
    } catch (const EIdSocketError& error) {
        // 10061 is the Winsock number for a refused connection; the POSIX error has to be
        // translated to it here.
        EXPECT_EQ(error.SocketErrorCode(), 10061);
        EXPECT_EQ(error.Message(), "Socket-Fehler # 10061\r\nVerbindung abgelehnt.");
    }
    EXPECT_FALSE(client.SocketHandle().IsOpen());

    // The same client object connects again, which works only if the failed attempt left nothing
    // open.
    client.SetPort(server.Port());
    client.ConnectToHost();
    EXPECT_EQ(client.ReadReply({220}), 220);
}

TEST(IdTCPClientTest, UnresolvableHostRaisesTheResolverNumber)
{
    TIdTCPClient client;
    std::vector<Status> statuses;
    RecordStatuses(client, statuses);
    client.SetHost("no-such-host.invalid");
    client.SetPort(25);
    try {
        client.ConnectToHost();
        FAIL() << "no error";
    } catch (const EIdSocketError& error) {
        // The name never resolves, as .invalid is a reserved domain, but which resolver error
        // comes back can differ between machines, so a range is accepted.
        EXPECT_GE(error.SocketErrorCode(), Id_WSAHOST_NOT_FOUND);
        EXPECT_LE(error.SocketErrorCode(), Id_WSANO_DATA);
        // For resolver errors the text after the line break is empty, unlike the refused
        // connection above.
        EXPECT_EQ(error.Message(), "Socket-Fehler # " + std::to_string(error.SocketErrorCode()) + "\r\n");
    }
    EXPECT_FALSE(client.SocketHandle().IsOpen());
    // The umlaut is the single Latin-1 byte F6, not a UTF-8 pair.
    EXPECT_EQ(statuses.front(), (Status{hsResolving, "Host-Name no-such-host.invalid wird aufgel\xF6st."}));
}

// A protocol client whose goodbye fails on a socket that never connected.
class FailingGoodbyeClient : public TIdTCPClient {
public:
    // The base class is not called, so this override never closes the socket itself.
    void CloseConnection() override
    {
        ++closes;
        throw EIdConnClosedGracefully();
    }
    int closes = 0;
};

TEST(IdTCPClientTest, FailedConnectRunsTheVirtualCloseAndReportsTheFirstFailure)
{
    RefusingPort refusing;
    FailingGoodbyeClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(refusing.Port());
    try {
        client.ConnectToHost();
        FAIL() << "no error";
    } catch (const EIdSocketError& error) {
        EXPECT_EQ(error.SocketErrorCode(), 10061);
    }
    // ConnectToHost calls the virtual close once, drops the exception it throws and lets the
    // original 10061 through. The handle is closed as well, although the override did nothing for
    // it.
    EXPECT_EQ(client.closes, 1);
    EXPECT_FALSE(client.SocketHandle().IsOpen());
}

TEST(IdTCPClientTest, SecondConnectRaisesAlreadyConnectedAndLeavesTheConnectionWorking)
{
    // The script sends no greeting, so the first reply the client reads is the 250 for NOOP.
    FakeServer server({"C:", "S: 250 still here"});
    auto client = ConnectedClient(server);
    try {
        client->ConnectToHost();
        FAIL() << "no error";
    } catch (const EIdAlreadyConnected& error) {
        EXPECT_EQ(error.Message(), "Verbindung besteht bereits.");
    }
    EXPECT_EQ(client->SendCommand("NOOP", 250), 250);
    client->CloseConnection();
    // One connection on the server's side shows that the refused second connect never got as far
    // as the network.
    EXPECT_EQ(server.Connections().size(), 1u);
}

TEST(IdTCPClientTest, StatusesNameTheStagesAndTheDottedPeer)
{
    // A dotted address skips the resolving stage. A name is reported as typed, "LocalHost", and
    // the later stages show the address it resolved to.
    struct Case {
        const char* host;
        std::vector<Status> connectStatuses;
    };
    const Case cases[] = {
        {"127.0.0.1", {{hsConnecting, "Verbinden mit 127.0.0.1."}, {hsConnected, "Verbunden."}}},
        {"LocalHost",
         {{hsResolving, "Host-Name LocalHost wird aufgel\xF6st."},
          {hsConnecting, "Verbinden mit 127.0.0.1."},
          {hsConnected, "Verbunden."}}},
    };
    FakeServer server({});
    for (const Case& c : cases) {
        TIdTCPClient client;
        std::vector<Status> statuses;
        RecordStatuses(client, statuses);
        int connected = 0;
        client.OnConnected = [&](TIdComponent&) { ++connected; };
        client.SetHost(c.host);
        client.SetPort(server.Port());

        client.ConnectToHost();
        EXPECT_EQ(statuses, c.connectStatuses) << c.host;
        EXPECT_EQ(connected, 1);
        EXPECT_EQ(client.SocketHandle().PeerIP(), "127.0.0.1");
        EXPECT_EQ(client.SocketHandle().PeerPort(), server.Port());

        // Cleared so that the next comparison sees only the two closing stages.
        statuses.clear();
        client.CloseConnection();
        EXPECT_EQ(statuses, (std::vector<Status>{{hsDisconnecting, "Verbindung zu 127.0.0.1 wird getrennt."},
                                                 {hsDisconnected, "Nicht verbunden."}}));
    }
}

TEST(IdTCPClientTest, UseNagleFalseSwitchesNoDelayOnAndBoundIPIsUsed)
{
    FakeServer server({});
    for (const bool useNagle : {true, false}) {
        TIdTCPClient client;
        client.SetHost("127.0.0.1");
        client.SetPort(server.Port());
        client.SetBoundIP("127.0.0.1");
        client.SetUseNagle(useNagle);
        client.ConnectToHost();

        int noDelay = -1;
        socklen_t length = sizeof noDelay;
        ASSERT_EQ(::getsockopt(client.SocketHandle().Handle(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
        // The option is compared as zero or non-zero: with useNagle true it must read 0, with
        // false anything else.
        EXPECT_EQ(noDelay != 0, !useNagle);
        EXPECT_EQ(client.SocketHandle().IP(), "127.0.0.1");
        // Only the local address was set, so the system picks the port and its value cannot be
        // predicted.
        EXPECT_NE(client.SocketHandle().Port(), 0);
    }
}

TEST(IdTCPClientTest, NoSocketAvailableRaisesInvalidSocket)
{
    TIdTCPClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(25);
    // The limit comes last in the setup, so the first descriptor refused is the client's socket.
    // Creating it fails before port 25 is ever contacted.
    test::ScopedFileLimit noFiles(0);
    ASSERT_TRUE(noFiles.Ok());
    try {
        client.ConnectToHost();
        FAIL() << "no error";
    } catch (const EIdInvalidSocket& error) {
        EXPECT_EQ(error.Message(), "Socket kann nicht zugewiesen werden.");
    }
    EXPECT_FALSE(client.SocketHandle().IsOpen());
}

} // namespace
} // namespace sendolin
