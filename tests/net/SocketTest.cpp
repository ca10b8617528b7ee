#include "net/Socket.h"

#include "NetFixtures.h"
#include "ScopedFileLimit.h"
#include "net/ConnectionClosedError.h"
#include "net/NetworkError.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace sendolin {
namespace {

using test::FakeServer;

// A handle connected to the server.
class SocketTest : public ::testing::Test {
protected:
    void Connect(Socket& handle, int port)
    {
        handle.OpenSocket(kSockStream, 0);
        handle.SetPeerAddress("127.0.0.1", port);
        ASSERT_EQ(handle.ConnectPeer(kPfInet), 0);
    }
};

TEST_F(SocketTest, ConnectReadsBothAddressesBackAndShutSocketForgetsThem)
{
    FakeServer server({});
    Socket handle;
    Connect(handle, server.Port());
    EXPECT_EQ(handle.PeerIP(), "127.0.0.1");
    EXPECT_EQ(handle.PeerPort(), server.Port());
    EXPECT_EQ(handle.IP(), "127.0.0.1");
    EXPECT_NE(handle.Port(), 0);

    handle.ShutSocket(true);
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(handle.PeerIP(), "");
    EXPECT_EQ(handle.IP(), "");
    EXPECT_EQ(handle.Port(), 0);
    EXPECT_EQ(server.Connections().size(), 1u);
}

TEST_F(SocketTest, OpenSocketClosesTheSocketItHolds)
{
    FakeServer server({});
    Socket handle;
    Connect(handle, server.Port());
    ASSERT_EQ(handle.SocketSend("first\r\n", 7, 0), 7);

    handle.OpenSocket(kSockStream, 0);

    // The record is complete only once the server has seen the old socket close.
    EXPECT_EQ(server.Lines(), std::vector<std::string>{"first"});
    EXPECT_TRUE(handle.IsOpen());
}

TEST_F(SocketTest, BindingAnAddressInUseRaisesCouldNotBind)
{
    FakeServer server({});
    Socket handle;
    handle.OpenSocket(kSockStream, 0);
    // The any-address of the port collides with the server's loopback one.
    handle.SetPort(server.Port());
    try {
        handle.BindLocal();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.Message(), "Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt.");
    }
    EXPECT_TRUE(handle.IsOpen());
}

TEST_F(SocketTest, WaitReadableWaitsForDataOrTheClose)
{
    FakeServer server({"C:", "R: x", "C:", "X"});
    Socket handle;
    Connect(handle, server.Port());
    EXPECT_FALSE(handle.WaitReadable(std::chrono::milliseconds(0)));

    handle.SocketSend("go\r\n", 4, 0);
    ASSERT_TRUE(handle.WaitReadable(std::nullopt));
    char byte = 0;
    ASSERT_EQ(handle.SocketReceive(&byte, 1, 0), 1);
    EXPECT_EQ(byte, 'x');

    handle.SocketSend("close\r\n", 7, 0);
    ASSERT_TRUE(handle.WaitReadable(std::nullopt));
    EXPECT_EQ(handle.SocketReceive(&byte, 1, 0), 0);

    handle.ShutSocket(false);
    EXPECT_THROW(handle.WaitReadable(std::chrono::milliseconds(0)), ConnectionClosedError);
}

TEST_F(SocketTest, SocketNumbersAbove1023Work)
{
    test::ScopedFileLimit limit(2048);
    if (!limit.Ok())
        GTEST_SKIP() << "the hard limit of open files is below 2048";
    // Fill the low numbers so that the socket gets one past select()'s range.
    std::vector<int> fillers;
    while (fillers.empty() || fillers.back() < 1100) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        fillers.push_back(fd);
    }
    FakeServer server({"C:", "S: 250 ok"});
    Socket handle;
    Connect(handle, server.Port());
    for (const int fd : fillers)
        ::close(fd);

    ASSERT_GT(handle.Handle(), 1023);
    EXPECT_FALSE(handle.WaitReadable(std::chrono::milliseconds(0)));
    handle.SocketSend("hi\r\n", 4, 0);
    EXPECT_TRUE(handle.WaitReadable(std::nullopt));
}

} // namespace
} // namespace sendolin
