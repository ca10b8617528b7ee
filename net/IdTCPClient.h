// The TCP client: resolves the server name, creates and binds the socket,
// connects it and reports each stage as a status.
#pragma once

#include "net/IdTCPConnection.h"

#include <string>

namespace sendolin {

class TIdTCPClient : public TIdTCPConnection {
public:
    TIdTCPClient() = default;

    // Blocks until the connection stands or fails. EIdAlreadyConnected while
    // a socket is held (the connection is left alone). On any other failure
    // CloseConnection runs (its own failure is dropped), the socket is gone
    // and the first failure passes on, so the call can simply be repeated.
    virtual void ConnectToHost();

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

    TIdNotifyEvent OnConnected;

protected:
    virtual void DoOnConnected();

private:
    void OpenAndConnect();

    std::string host_;
    std::string boundIP_;
    int port_ = 0;
    bool useNagle_ = true;
};

} // namespace sendolin
