// Small fixtures of the network tests.
#pragma once

#include "net/LineConnection.h"
#include "support/FakeServer.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sendolin::test {

// A name that the resolver refuses before any query leaves the machine: its
// first label is longer than the 63 octets a label may have (RFC 1035,
// section 2.3.4).
inline const std::string kUnresolvableHost = std::string(64, 'a') + ".sendolin";

// A loopback address and port, as a socket address of its family.
inline socklen_t LoopbackAddress(const char* address, int port, sockaddr_storage& storage)
{
    storage = {};
    if (std::string_view(address) == "::1") {
        auto& ipv6 = reinterpret_cast<sockaddr_in6&>(storage);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_addr = in6addr_loopback;
        ipv6.sin6_port = htons(static_cast<uint16_t>(port));
        return sizeof ipv6;
    }
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(storage);
    ipv4.sin_family = AF_INET;
    ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ipv4.sin_port = htons(static_cast<uint16_t>(port));
    return sizeof ipv4;
}

// A bound socket on 127.0.0.1 or ::1 (port 0: one the system picks), closed
// with the object.
class LoopbackSocket {
public:
    explicit LoopbackSocket(const char* address = "127.0.0.1", int port = 0)
    {
        sockaddr_storage storage{};
        socklen_t length = LoopbackAddress(address, port, storage);
        auto* generic = reinterpret_cast<sockaddr*>(&storage);
        socket_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int only = 1;
        if (socket_ < 0 ||
            (storage.ss_family == AF_INET6 &&
             ::setsockopt(socket_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) != 0) ||
            ::bind(socket_, generic, length) != 0 || ::getsockname(socket_, generic, &length) != 0)
            throw std::runtime_error(std::string("cannot bind a port on ") + address);
        port_ = ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(storage).sin6_port
                                                    : reinterpret_cast<sockaddr_in&>(storage).sin_port);
    }
    ~LoopbackSocket() { ::close(socket_); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int Port() const { return port_; }
    int Socket() const { return socket_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

// A port that refuses every connection: bound, never listening, so no other
// program can take it while the test runs.
class RefusingPort : public LoopbackSocket {
public:
    explicit RefusingPort(const char* address = "127.0.0.1", int port = 0) : LoopbackSocket(address, port) {}
};

// A port that neither accepts nor refuses: it listens with a backlog of 0,
// one connection that nobody accepts fills it, and the system then drops
// the handshakes of later ones, so their connects wait until they time out.
class FullBacklogPort : public LoopbackSocket {
public:
    explicit FullBacklogPort(const char* address = "127.0.0.1", int port = 0) : LoopbackSocket(address, port)
    {
        sockaddr_storage storage{};
        const socklen_t length = LoopbackAddress(address, Port(), storage);
        filler_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::listen(Socket(), 0) != 0 || filler_ < 0 ||
            ::connect(filler_, reinterpret_cast<sockaddr*>(&storage), length) != 0)
            throw std::runtime_error("cannot fill the backlog of a listening port");
    }
    ~FullBacklogPort() { ::close(filler_); }

private:
    int filler_ = -1;
};

// Whether this machine has the IPv6 loopback address.
inline bool HasIPv6Loopback()
{
    try {
        LoopbackSocket probe("::1");
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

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

// A client connected to the fake server, by the host name given or by the
// server's address.
inline std::unique_ptr<LineConnection> ConnectedClient(const FakeServer& server, const std::string& host = {})
{
    auto client = std::make_unique<LineConnection>();
    client->SetHost(host.empty() ? server.Address() : host);
    client->SetPort(server.Port());
    client->ConnectToHost();
    return client;
}

// The test certificates, made once for the whole test program.
inline const TestCertificates& Certificates()
{
    static const TempDir folder;
    static const TestCertificates certificates(folder.Path().string());
    return certificates;
}

// A fake server that presents the certificate, from the first byte or
// (implicit false) from its "T" step on.
inline FakeServerOptions TlsServer(const TestCertificates::Pair& certificate, bool implicit = true,
                                   std::string address = "127.0.0.1")
{
    return FakeServerOptions{.address = std::move(address),
                             .certificateFile = certificate.certificateFile,
                             .keyFile = certificate.keyFile,
                             .implicitTls = implicit};
}

} // namespace sendolin::test
