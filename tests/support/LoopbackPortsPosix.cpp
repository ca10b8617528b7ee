#include "support/LoopbackPorts.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sendolin::test {

namespace {

// A loopback address and port, as a socket address of its family.
socklen_t LoopbackAddress(const char* address, int port, sockaddr_storage& storage)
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

} // namespace

LoopbackSocket::LoopbackSocket(const char* address, int port)
{
    sockaddr_storage storage{};
    socklen_t length = LoopbackAddress(address, port, storage);
    auto* generic = reinterpret_cast<sockaddr*>(&storage);
    socket_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int only = 1;
    if (socket_ < 0 ||
        (storage.ss_family == AF_INET6 &&
         ::setsockopt(static_cast<int>(socket_), IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) != 0) ||
        ::bind(static_cast<int>(socket_), generic, length) != 0 ||
        ::getsockname(static_cast<int>(socket_), generic, &length) != 0) {
        if (socket_ >= 0)
            ::close(static_cast<int>(socket_));
        throw std::runtime_error(std::string("cannot bind a port on ") + address);
    }
    port_ = ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(storage).sin6_port
                                                : reinterpret_cast<sockaddr_in&>(storage).sin_port);
}

LoopbackSocket::~LoopbackSocket()
{
    if (filler_ >= 0)
        ::close(static_cast<int>(filler_));
    ::close(static_cast<int>(socket_));
}

void LoopbackSocket::FillBacklog(const char* address)
{
    sockaddr_storage storage{};
    const socklen_t length = LoopbackAddress(address, port_, storage);
    filler_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::listen(static_cast<int>(socket_), 0) != 0 || filler_ < 0 ||
        ::connect(static_cast<int>(filler_), reinterpret_cast<sockaddr*>(&storage), length) != 0)
        throw std::runtime_error("cannot fill the backlog of a listening port");
}

bool HasIPv6Loopback()
{
    try {
        LoopbackSocket probe("::1");
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace sendolin::test
