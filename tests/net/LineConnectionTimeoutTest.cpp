// The read and write limits of the connection, over the plain and the TLS
// transport alike.
#include "net/LineConnection.h"

#include "NetFixtures.h"
#include "net/ConnectionClosedError.h"
#include "net/NetworkError.h"

#include <gtest/gtest.h>

#include <chrono>

namespace sendolin {
namespace {

using test::Certificates;
using test::ConnectedClient;
using test::FakeServer;

enum class Layer { Plain, Tls };

void PrintTo(Layer layer, std::ostream* out)
{
    *out << (layer == Layer::Plain ? "Plain" : "Tls");
}

class LineConnectionTimeoutTest : public ::testing::TestWithParam<Layer> {
protected:
    // A server that runs the script, over TLS from the first byte when the
    // test runs over TLS.
    static std::unique_ptr<FakeServer> Serve(std::vector<std::string> script)
    {
        if (GetParam() == Layer::Plain)
            return std::make_unique<FakeServer>(std::move(script));
        return std::make_unique<FakeServer>(std::move(script), test::TlsServer(Certificates().Good()));
    }

    static std::unique_ptr<LineConnection> Connect(const FakeServer& server)
    {
        auto client = ConnectedClient(server, "localhost");
        if (GetParam() == Layer::Tls)
            client->StartTls("localhost", Certificates().CAFile());
        return client;
    }

    // Runs the action, which must fail with 10060 after about the limit.
    template <typename Action>
    static void ExpectTimeOut(int limit, Action action)
    {
        const auto start = std::chrono::steady_clock::now();
        try {
            action();
            FAIL() << "no error";
        } catch (const NetworkError& error) {
            EXPECT_EQ(error.Code(), NetError::TimedOut);
            EXPECT_EQ(error.Message(), "Socket-Fehler # 10060\r\nZeitüberschreitung bei Verbindung.");
        }
        // A guard against a limit taken in the wrong unit, not a timing.
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(limit));
        EXPECT_LT(waited, std::chrono::seconds(30));
    }
};

TEST_P(LineConnectionTimeoutTest, AReplyThatNeverComesRaises10060AndDropsTheSocket)
{
    auto server = Serve({"S: 220 ready", "C:", "W"});
    auto client = Connect(*server);
    int disconnects = 0;
    client->Progress().OnStatus = [&](ConnectionStatus status, const std::string&) {
        disconnects += status == ConnectionStatus::Disconnected;
    };
    client->SetReadTimeout(std::chrono::milliseconds(300));
    EXPECT_EQ(client->ReadReply().code, 220);

    ExpectTimeOut(300, [&] { client->SendCommand("NOOP"); });
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(disconnects, 1);
    EXPECT_THROW(client->SendLine("QUIT"), ConnectionClosedError);
}

TEST_P(LineConnectionTimeoutTest, APeerThatStopsReadingMakesASendRaise10060AndDropsTheSocket)
{
    auto server = Serve({"W"});
    auto client = Connect(*server);
    client->SetWriteTimeout(std::chrono::milliseconds(300));
    const std::string block(1 << 20, 'x');
    ExpectTimeOut(300, [&] {
        // The socket buffers hold some megabytes; a gigabyte is beyond them.
        for (int i = 0; i < 1024; ++i)
            client->SendText(block);
    });
    EXPECT_FALSE(client->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Layers, LineConnectionTimeoutTest, ::testing::Values(Layer::Plain, Layer::Tls),
                         [](const auto& info) { return info.param == Layer::Plain ? "Plain" : "Tls"; });

} // namespace
} // namespace sendolin
