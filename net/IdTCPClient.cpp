#include "net/IdTCPClient.h"

#include "mail/IdException.h"
#include "net/IdDeadline.h"
#include "net/SocketStack.h"

#include <algorithm>

namespace sendolin {

void TIdTCPClient::ConnectToHost()
{
    if (SocketHandle().IsOpen())
        throw EIdAlreadyConnected();
    ResetForConnect();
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

std::vector<std::string> TIdTCPClient::ResolveHost(const std::string& host)
{
    return GStack().HostToIPs(host);
}

void TIdTCPClient::OpenAndConnect()
{
    if (!TIdStack::IsDottedAddress(host_) && TIdStack::IPv6Literal(host_).empty())
        ReportStatus(hsResolving, host_);
    std::vector<std::string> addresses = ResolveHost(host_);
    // A socket bound to a local address can only reach addresses of that
    // address's family; when the host has none, the bind says why.
    if (!boundIP_.empty()) {
        std::vector<std::string> reachable;
        std::copy_if(addresses.begin(), addresses.end(), std::back_inserter(reachable), [&](const std::string& address) {
            return TIdStack::AddressFamily(address) == TIdStack::AddressFamily(boundIP_);
        });
        if (!reachable.empty())
            addresses = std::move(reachable);
    }
    for (size_t i = 0; i < addresses.size(); ++i)
        if (TryAddress(addresses[i], i + 1 == addresses.size()))
            return;
}

// True when the address connected; raises for the last address, and for any
// failure that is not the connect's own.
bool TIdTCPClient::TryAddress(const std::string& address, bool last)
{
    const int family = TIdStack::AddressFamily(address);
    SocketHandle().OpenSocket(Id_SOCK_STREAM, 0, family);
    SocketHandle().SetIP(boundIP_);
    SocketHandle().BindLocal();
    SocketHandle().SetPeerAddress(address, port_);
    if (!useNagle_)
        SocketHandle().SetOption(Id_IPPROTO_TCP, Id_TCP_NODELAY, 1);
    ReportStatus(hsConnecting, SocketHandle().PeerIP());
    const int result = SocketHandle().ConnectPeer(family, TIdDeadline::ForLimit(connectTimeout_).Remaining());
    if (result != Id_SOCKET_ERROR)
        return true;
    if (last)
        GStack().CheckSocketResult(result);
    return false;
}

void TIdTCPClient::DoOnConnected()
{
    if (OnConnected)
        OnConnected(*this);
}

} // namespace sendolin
