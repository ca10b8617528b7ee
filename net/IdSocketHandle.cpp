#include "net/IdSocketHandle.h"

#include "mail/IdException.h"
#include "net/SocketStack.h"

#include <unistd.h>

namespace sendolin {

namespace {

constexpr int kShutdownSending = 1;

} // namespace

TIdSocketHandle::~TIdSocketHandle()
{
    if (!IsOpen())
        return;
    // A handle that outlives every component finds no stack; its socket is
    // closed all the same.
    if (TIdStack* stack = SocketStack())
        stack->SockClose(socket_);
    else
        ::close(socket_);
}

void TIdSocketHandle::OpenSocket(int type, int protocol, int family)
{
    ShutSocket(true);
    socket_ = GStack().NewSocket(type, protocol, family);
    family_ = family;
}

void TIdSocketHandle::ShutSocket(bool clearLocal)
{
    if (!IsOpen())
        return;
    TIdStack& stack = GStack();
    stack.SockShutdown(socket_, kShutdownSending);
    stack.SockClose(socket_);
    socket_ = Id_INVALID_SOCKET;
    peerIP_.clear();
    peerPort_ = 0;
    if (clearLocal) {
        ip_.clear();
        port_ = 0;
    }
}

void TIdSocketHandle::Reset()
{
    ShutSocket(true);
    family_ = Id_PF_INET;
    ip_.clear();
    port_ = 0;
    peerIP_.clear();
    peerPort_ = 0;
}

void TIdSocketHandle::BindLocal()
{
    TIdStack& stack = GStack();
    if (stack.CheckSocketResult(stack.SockBind(socket_, ip_, port_), {Id_WSAEADDRINUSE}))
        throw EIdCouldNotBindSocket();
    stack.CheckSocketResult(stack.QueryLocal(socket_, ip_, port_));
}

void TIdSocketHandle::SetPeerAddress(std::string address, int port)
{
    peerIP_ = std::move(address);
    peerPort_ = port;
}

int TIdSocketHandle::ConnectPeer(int family, int timeout)
{
    TIdStack& stack = GStack();
    const int result = stack.SockConnect(socket_, family, peerIP_, peerPort_, timeout);
    if (result != Id_SOCKET_ERROR) {
        stack.CheckSocketResult(stack.QueryLocal(socket_, ip_, port_));
        stack.CheckSocketResult(stack.QueryPeer(socket_, peerIP_, peerPort_));
    }
    return result;
}

std::ptrdiff_t TIdSocketHandle::SocketSend(const char* data, size_t length, int flags)
{
    return GStack().SockSend(socket_, data, length, flags);
}

std::ptrdiff_t TIdSocketHandle::SocketReceive(char* buffer, size_t length, int flags)
{
    return GStack().SockRecv(socket_, buffer, length, flags);
}

bool TIdSocketHandle::WaitReadable(int timeout)
{
    if (!IsOpen())
        throw EIdConnClosedGracefully();
    if (timeout < 0 && timeout != IdTimeoutInfinite)
        timeout = 0;
    return GStack().SockWaitReadable(socket_, timeout) == 1;
}

bool TIdSocketHandle::WaitWritable(int timeout)
{
    if (!IsOpen())
        throw EIdConnClosedGracefully();
    if (timeout < 0 && timeout != IdTimeoutInfinite)
        timeout = 0;
    return GStack().SockWaitWritable(socket_, timeout) == 1;
}

void TIdSocketHandle::SetOption(int level, int option, int32_t value)
{
    TIdStack& stack = GStack();
    stack.CheckSocketResult(stack.SockSetOption(socket_, level, option, value));
}

} // namespace sendolin
