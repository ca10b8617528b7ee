// The TCP client: resolves the server name, creates and binds the socket,
// connects it and reports each stage as a status. IPv4 and IPv6 alike: a
// name with several addresses is tried address by address.
#pragma once

#include "net/LineConnection.h"

#include <string>
#include <vector>

namespace sendolin {

class TcpClient : public LineConnection {
public:
    TcpClient() = default;

    // Blocks until the connection stands or fails. Error "Verbindung besteht
    // bereits." while a socket is held (the connection is left alone). The addresses of Host
    // are tried in order, each within ConnectTimeout, until one connects;
    // when none does, the failure of the last one passes on. On any failure
    // CloseConnection runs (its own failure is dropped), the socket is gone
    // and the first failure passes on, so the call can simply be repeated.
    virtual void ConnectToHost();

    // The server: a name, a dotted IPv4 address or an IPv6 address (bare or
    // in brackets, "[::1]").
    const std::string& Host() const { return host_; }
    void SetHost(std::string host) { host_ = std::move(host); }
    int Port() const { return port_; }
    void SetPort(int port) { port_ = port; }
    // Local address to bind to; empty: any.
    const std::string& BoundIP() const { return boundIP_; }
    void SetBoundIP(std::string ip) { boundIP_ = std::move(ip); }
    // False switches the TCP no-delay option on before connecting.
    bool UseNagle() const { return useNagle_; }
    void SetUseNagle(bool on) { useNagle_ = on; }
    // Milliseconds that each address may take to connect; 0 or less (the
    // default is kTimeoutInfinite) leaves it to the system. Running out
    // counts as that address's failure, NetworkError 10060.
    int ConnectTimeout() const { return connectTimeout_; }
    void SetConnectTimeout(int milliseconds) { connectTimeout_ = milliseconds; }

    NotifyEvent OnConnected;

protected:
    virtual void DoOnConnected();
    // The addresses to try for the host, in order (SocketApi::HostToIPs).
    virtual std::vector<std::string> ResolveHost(const std::string& host);

private:
    void OpenAndConnect();
    bool TryAddress(const std::string& address, bool last);

    std::string host_;
    std::string boundIP_;
    int port_ = 0;
    bool useNagle_ = true;
    int connectTimeout_ = kTimeoutInfinite;
};

} // namespace sendolin
