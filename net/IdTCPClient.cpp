#include "net/IdTCPClient.h"

#include "mail/IdException.h"
#include "net/SocketStack.h"

namespace sendolin {

void TIdTCPClient::ConnectToHost()
{
    if (SocketHandle().IsOpen())
        throw EIdAlreadyConnected();
    ResetForConnect();
    SocketHandle().OpenSocket(Id_SOCK_STREAM, 0);
    try {
        OpenAndConnect();
    } catch (...) {
        // The caller must see why the connection failed, not why the
        // clean-up failed after it; a protocol client's goodbye is bound to
        // fail on a socket that never connected.
        try {
            CloseConnection();
        } catch (...) {
        }
        // An extended CloseConnection that failed early may have left the
        // socket open; the contract is that none remains.
        if (SocketHandle().IsOpen()) {
            try {
                DropSocket();
            } catch (...) {
                SocketHandle().ShutSocket(false);
            }
        }
        throw;
    }
    ReportStatus(hsConnected);
    DoOnConnected();
}

void TIdTCPClient::OpenAndConnect()
{
    TIdStack& stack = GStack();
    SocketHandle().SetIP(boundIP_);
    SocketHandle().BindLocal();
    if (!TIdStack::IsDottedAddress(host_))
        ReportStatus(hsResolving, host_);
    SocketHandle().SetPeerAddress(stack.HostToIP(host_), port_);
    if (!useNagle_)
        SocketHandle().SetOption(Id_IPPROTO_TCP, Id_TCP_NODELAY, 1);
    ReportStatus(hsConnecting, SocketHandle().PeerIP());
    stack.CheckSocketResult(SocketHandle().ConnectPeer(Id_PF_INET));
}

void TIdTCPClient::DoOnConnected()
{
    if (OnConnected)
        OnConnected(*this);
}

} // namespace sendolin
