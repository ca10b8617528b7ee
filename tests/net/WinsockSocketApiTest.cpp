// Windows Sockets behind SocketApi: the error numbers are the system's own
// and a cancel from another thread ends a wait, which shutdown() alone does
// not do on Windows.
#include "net/NetworkError.h"
#include "net/Socket.h"
#include "net/SocketApi.h"
#include "support/Wine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <winsock2.h>
#include <ws2tcpip.h>

using namespace sendolin;

namespace {

// A listening socket on 127.0.0.1 that never accepts: a connection to it
// stands (in the backlog) and never receives anything.
class SilentListener {
public:
    SilentListener()
    {
        Sockets(); // starts Windows Sockets
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(socket_, 4), 0);
        EXPECT_EQ(::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::closesocket(socket_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int Port() const { return port_; }

private:
    SOCKET socket_;
    int port_ = 0;
};

} // namespace

TEST(WinsockSocketApiTest, AnInterruptEndsAWaitWithoutLimit)
{
    const SilentListener listener;
    Socket socket;
    socket.OpenSocket(kSockStream, kIpProtoTcp);
    socket.SetPeerAddress("127.0.0.1", listener.Port());
    ASSERT_EQ(socket.ConnectPeer(kPfInet), 0);

    std::atomic<bool> waiting = false;
    std::thread waiter([&] {
        waiting = true;
        socket.WaitReadable(std::nullopt);
    });
    while (!waiting)
        std::this_thread::yield();
    // Without the wake event the thread would wait for ever and the test
    // would hang here.
    socket.Interrupt();
    waiter.join();
    EXPECT_THROW(socket.OpenSocket(kSockStream, kIpProtoTcp), NetworkError) << "interrupted until cleared";
    socket.ClearInterrupt();
}

TEST(WinsockSocketApiTest, ARefusedConnectionHasTheSystemsNumberAndTheGermanText)
{
    int port = 0;
    {
        const SilentListener closed; // a port that was free a moment ago and is closed now
        port = closed.Port();
    }
    Socket socket;
    socket.OpenSocket(kSockStream, kIpProtoTcp);
    socket.SetPeerAddress("127.0.0.1", port);
    const int result = socket.ConnectPeer(kPfInet, std::chrono::milliseconds(30000));
    ASSERT_EQ(result, kSocketError);
    const NetError error = Sockets().LastSocketError();
    EXPECT_EQ(static_cast<int>(error), WSAECONNREFUSED);
    try {
        Sockets().CheckSocketResult(result);
        FAIL() << "no error raised";
    } catch (const NetworkError& failure) {
        EXPECT_EQ(failure.Code(), NetError::ConnectionRefused);
        EXPECT_EQ(failure.Message(), NetErrorText(NetError::ConnectionRefused));
    }
}

TEST(WinsockSocketApiTest, AnAddressOfNoFamilyIsRefusedBeforeTheSystemSeesIt)
{
    Socket socket;
    socket.OpenSocket(kSockStream, kIpProtoTcp);
    socket.SetPeerAddress("no-address", 25);
    EXPECT_EQ(socket.ConnectPeer(kPfInet), kSocketError);
    EXPECT_EQ(Sockets().LastSocketError(), NetError::AddressNotAvailable);
}

// An abortive close reaches the peer as a reset (SO_LINGER 0); what the peer
// has acknowledged Windows Sockets does not tell.
TEST(WinsockSocketApiTest, AResetOnCloseReachesThePeerAsAReset)
{
    Sockets(); // starts Windows Sockets
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    SocketApi& stack = Sockets();
    const NativeSocket client = stack.NewSocket(kSockStream, kIpProtoTcp);
    ASSERT_EQ(stack.SockConnect(client, kPfInet, "127.0.0.1", ntohs(address.sin_port)), 0);
    const SOCKET accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_NE(accepted, INVALID_SOCKET);
    EXPECT_EQ(stack.SockUnsentCount(client), -1);
    ASSERT_EQ(stack.SockResetOnClose(client), 0);
    linger set{};
    int size = sizeof set;
    ASSERT_EQ(::getsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&set), &size), 0);
    EXPECT_EQ(set.l_onoff, 1);
    EXPECT_EQ(set.l_linger, 0);
    ASSERT_EQ(stack.SockClose(client), 0);

    char byte = 0;
    const int received = ::recv(accepted, &byte, 1, 0);
    const int error = ::WSAGetLastError();
    ::closesocket(accepted);
    ::closesocket(listener);
    if (received == 0 && test::RunsUnderWine())
        GTEST_SKIP() << "wine closes in order despite a linger time of 0";
    EXPECT_EQ(received, SOCKET_ERROR) << "an orderly close instead of a reset";
    EXPECT_EQ(error, WSAECONNRESET);
}
