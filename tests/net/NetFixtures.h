// Small fixtures of the network tests.
#pragma once

#include "net/IdTCPClient.h"
#include "support/FakeServer.h"

#include <memory>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sendolin::test {

// A port on 127.0.0.1 that refuses every connection: bound, never listening,
// so no other program can take it while the test runs.
class RefusingPort {
public:
    RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot bind a port on 127.0.0.1");
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(socket_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

// Sets the soft limit of open files for the test and restores it afterwards.
class ScopedFileLimit {
public:
    explicit ScopedFileLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        rlimit changed = old_;
        changed.rlim_cur = soft;
        ok_ = ::setrlimit(RLIMIT_NOFILE, &changed) == 0;
    }
    ~ScopedFileLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }
    ScopedFileLimit(const ScopedFileLimit&) = delete;
    ScopedFileLimit& operator=(const ScopedFileLimit&) = delete;

    bool Ok() const { return ok_; }

private:
    rlimit old_{};
    bool ok_ = false;
};

// A client connected to the fake server.
inline std::unique_ptr<TIdTCPClient> ConnectedClient(const FakeServer& server)
{
    auto client = std::make_unique<TIdTCPClient>();
    client->SetHost("127.0.0.1");
    client->SetPort(server.Port());
    client->ConnectToHost();
    return client;
}

} // namespace sendolin::test
