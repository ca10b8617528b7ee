#include "net/Socket.h"

#include "net/ConnectionClosedError.h"
#include "net/SocketStack.h"

#include <unistd.h>

namespace sendolin {

namespace {

constexpr int kShutdownSending = 1;

} // namespace

Socket::~Socket()
{
    if (!IsOpen())
        return;
    // A handle that outlives every component finds no stack; its socket is
    // closed all the same.
    if (SocketApi* stack = SocketStack())
        stack->SockClose(socket_);
    else
        ::close(socket_);
}

void Socket::OpenSocket(int type, int protocol, int family)
{
    ShutSocket(true);
    socket_ = GStack().NewSocket(type, protocol, family);
    family_ = family;
}

void Socket::ShutSocket(bool clearLocal)
{
    if (!IsOpen())
        return;
    SocketApi& stack = GStack();
    stack.SockShutdown(socket_, kShutdownSending);
    stack.SockClose(socket_);
    socket_ = kInvalidSocket;
    peerIP_.clear();
    peerPort_ = 0;
    if (clearLocal) {
        ip_.clear();
        port_ = 0;
    }
}

void Socket::Reset()
{
    ShutSocket(true);
    family_ = kPfInet;
    ip_.clear();
    port_ = 0;
    peerIP_.clear();
    peerPort_ = 0;
}

void Socket::BindLocal()
{
    SocketApi& stack = GStack();
    if (stack.CheckSocketResult(stack.SockBind(socket_, ip_, port_), {NetError::AddressInUse}))
        throw Error("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt.");
    stack.CheckSocketResult(stack.QueryLocal(socket_, ip_, port_));
}

void Socket::SetPeerAddress(std::string address, int port)
{
    peerIP_ = std::move(address);
    peerPort_ = port;
}

int Socket::ConnectPeer(int family, int timeout)
{
    SocketApi& stack = GStack();
    const int result = stack.SockConnect(socket_, family, peerIP_, peerPort_, timeout);
    if (result != kSocketError) {
        stack.CheckSocketResult(stack.QueryLocal(socket_, ip_, port_));
        stack.CheckSocketResult(stack.QueryPeer(socket_, peerIP_, peerPort_));
    }
    return result;
}

std::ptrdiff_t Socket::SocketSend(const char* data, size_t length, int flags)
{
    return GStack().SockSend(socket_, data, length, flags);
}

std::ptrdiff_t Socket::SocketReceive(char* buffer, size_t length, int flags)
{
    return GStack().SockRecv(socket_, buffer, length, flags);
}

bool Socket::WaitReadable(int timeout)
{
    if (!IsOpen())
        throw ConnectionClosedError();
    if (timeout < 0 && timeout != kTimeoutInfinite)
        timeout = 0;
    return GStack().SockWaitReadable(socket_, timeout) == 1;
}

bool Socket::WaitWritable(int timeout)
{
    if (!IsOpen())
        throw ConnectionClosedError();
    if (timeout < 0 && timeout != kTimeoutInfinite)
        timeout = 0;
    return GStack().SockWaitWritable(socket_, timeout) == 1;
}

void Socket::SetOption(int level, int option, int32_t value)
{
    SocketApi& stack = GStack();
    stack.CheckSocketResult(stack.SockSetOption(socket_, level, option, value));
}

} // namespace sendolin
