#include "net/TcpClient.h"

#include "net/Deadline.h"
#include "platform/Error.h"
#include "net/SocketStack.h"

#include <algorithm>

namespace sendolin {

void TcpClient::ConnectToHost()
{
    if (SocketHandle().IsOpen())
        throw Error("Verbindung besteht bereits.");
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

std::vector<std::string> TcpClient::ResolveHost(const std::string& host)
{
    return GStack().HostToIPs(host);
}

void TcpClient::OpenAndConnect()
{
    if (!SocketApi::IsDottedAddress(host_) && SocketApi::IPv6Literal(host_).empty())
        ReportStatus(hsResolving, host_);
    std::vector<std::string> addresses = ResolveHost(host_);
    // A socket bound to a local address can only reach addresses of that
    // address's family; when the host has none, the bind says why.
    if (!boundIP_.empty()) {
        std::vector<std::string> reachable;
        std::copy_if(addresses.begin(), addresses.end(), std::back_inserter(reachable), [&](const std::string& address) {
            return SocketApi::AddressFamily(address) == SocketApi::AddressFamily(boundIP_);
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
bool TcpClient::TryAddress(const std::string& address, bool last)
{
    const int family = SocketApi::AddressFamily(address);
    SocketHandle().OpenSocket(kSockStream, 0, family);
    SocketHandle().SetIP(boundIP_);
    SocketHandle().BindLocal();
    SocketHandle().SetPeerAddress(address, port_);
    if (!useNagle_)
        SocketHandle().SetOption(kIpProtoTcp, kTcpNoDelay, 1);
    ReportStatus(hsConnecting, SocketHandle().PeerIP());
    const int result = SocketHandle().ConnectPeer(family, Deadline::ForLimit(connectTimeout_).Remaining());
    if (result != kSocketError)
        return true;
    if (last)
        GStack().CheckSocketResult(result);
    return false;
}

void TcpClient::DoOnConnected()
{
    if (OnConnected)
        OnConnected(*this);
}

} // namespace sendolin
