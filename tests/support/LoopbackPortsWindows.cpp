#include "support/LoopbackPorts.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace sendolin::test {

namespace {

// A loopback address and port, as a socket address of its family.
int LoopbackAddress(const char* address, int port, sockaddr_storage& storage)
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
    int length = LoopbackAddress(address, port, storage);
    auto* generic = reinterpret_cast<sockaddr*>(&storage);
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data); // counted: one WSACleanup with the object
    socket_ = static_cast<std::intptr_t>(::socket(storage.ss_family, SOCK_STREAM, 0));
    const int only = 1;
    if (static_cast<SOCKET>(socket_) == INVALID_SOCKET ||
        (storage.ss_family == AF_INET6 && ::setsockopt(static_cast<SOCKET>(socket_), IPPROTO_IPV6, IPV6_V6ONLY,
                                                       reinterpret_cast<const char*>(&only), sizeof only) != 0) ||
        ::bind(static_cast<SOCKET>(socket_), generic, length) != 0 ||
        ::getsockname(static_cast<SOCKET>(socket_), generic, &length) != 0) {
        if (static_cast<SOCKET>(socket_) != INVALID_SOCKET)
            ::closesocket(static_cast<SOCKET>(socket_));
        ::WSACleanup();
        throw std::runtime_error(std::string("cannot bind a port on ") + address);
    }
    port_ = ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(storage).sin6_port
                                                : reinterpret_cast<sockaddr_in&>(storage).sin_port);
}

LoopbackSocket::~LoopbackSocket()
{
    if (static_cast<SOCKET>(filler_) != INVALID_SOCKET)
        ::closesocket(static_cast<SOCKET>(filler_));
    ::closesocket(static_cast<SOCKET>(socket_));
    ::WSACleanup();
}

void LoopbackSocket::FillBacklog(const char* address)
{
    sockaddr_storage storage{};
    const int length = LoopbackAddress(address, port_, storage);
    filler_ = static_cast<std::intptr_t>(::socket(storage.ss_family, SOCK_STREAM, 0));
    if (::listen(static_cast<SOCKET>(socket_), 0) != 0 || static_cast<SOCKET>(filler_) == INVALID_SOCKET ||
        ::connect(static_cast<SOCKET>(filler_), reinterpret_cast<sockaddr*>(&storage), length) != 0)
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
