#include "net/Socket.h"

#include "net/ConnectionClosedError.h"
#include "net/NetworkError.h"

namespace sendolin {

namespace {

constexpr int kShutdownSending = 1;
constexpr int kShutdownBoth = 2;

} // namespace

Socket::~Socket()
{
    if (IsOpen())
        Sockets().SockClose(socket_);
}

void Socket::OpenSocket(int type, int protocol, int family)
{
    ShutSocket(true);
    const std::lock_guard lock(handleMutex_);
    if (interrupted_)
        throw NetworkError(NetError::ConnectionAborted);
    socket_ = Sockets().NewSocket(type, protocol, family);
}

void Socket::ShutSocket(bool clearLocal)
{
    if (!IsOpen())
        return;
    Sockets().SockShutdown(socket_, kShutdownSending);
    CloseHandle();
    if (clearLocal) {
        ip_.clear();
        port_ = 0;
    }
}

void Socket::CloseAbortively()
{
    if (!IsOpen())
        return;
    Sockets().SockResetOnClose(socket_);
    CloseHandle();
}

void Socket::CloseHandle()
{
    {
        const std::lock_guard lock(handleMutex_);
        Sockets().SockClose(socket_);
        socket_ = kInvalidSocket;
    }
    ForgetPeer();
}

void Socket::ForgetPeer()
{
    peerIP_.clear();
    peerPort_ = 0;
}

void Socket::Interrupt()
{
    const std::lock_guard lock(handleMutex_);
    interrupted_ = true;
    if (socket_ != kInvalidSocket) {
        SocketApi& stack = Sockets();
        stack.SockResetOnClose(socket_);
        stack.SockShutdown(socket_, kShutdownBoth);
    }
}

int64_t Socket::UnsentCount() const
{
    return IsOpen() ? Sockets().SockUnsentCount(socket_) : -1;
}

void Socket::ClearInterrupt()
{
    const std::lock_guard lock(handleMutex_);
    interrupted_ = false;
}

void Socket::Reset()
{
    ShutSocket(true);
    ip_.clear();
    port_ = 0;
    ForgetPeer();
}

void Socket::BindLocal()
{
    SocketApi& stack = Sockets();
    if (stack.CheckSocketResult(stack.SockBind(socket_, ip_, port_), {NetError::AddressInUse}))
        throw Error("Socket konnte nicht gebunden werden. Adresse und Port werden bereits benutzt.");
    stack.CheckSocketResult(stack.QueryLocal(socket_, ip_, port_));
}

void Socket::SetPeerAddress(std::string address, int port)
{
    peerIP_ = std::move(address);
    peerPort_ = port;
}

int Socket::ConnectPeer(int family, TimeLimit limit)
{
    SocketApi& stack = Sockets();
    const int result = stack.SockConnect(socket_, family, peerIP_, peerPort_, limit);
    if (result != kSocketError) {
        stack.CheckSocketResult(stack.QueryLocal(socket_, ip_, port_));
        stack.CheckSocketResult(stack.QueryPeer(socket_, peerIP_, peerPort_));
    }
    return result;
}

std::ptrdiff_t Socket::SocketSend(const char* data, size_t length, int flags)
{
    return Sockets().SockSend(socket_, data, length, flags);
}

std::ptrdiff_t Socket::SocketReceive(char* buffer, size_t length, int flags)
{
    return Sockets().SockRecv(socket_, buffer, length, flags);
}

bool Socket::WaitReadable(TimeLimit limit)
{
    if (!IsOpen())
        throw ConnectionClosedError();
    return Sockets().SockWaitReadable(socket_, limit) == 1;
}

bool Socket::WaitWritable(TimeLimit limit)
{
    if (!IsOpen())
        throw ConnectionClosedError();
    return Sockets().SockWaitWritable(socket_, limit) == 1;
}

void Socket::SetOption(int level, int option, int32_t value)
{
    SocketApi& stack = Sockets();
    stack.CheckSocketResult(stack.SockSetOption(socket_, level, option, value));
}

} // namespace sendolin
