#include "net/WinsockSocketApi.h"

#include "platform/Error.h"
#include "platform/WideText.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace sendolin {

namespace {

int Fail(NetError error)
{
    ::WSASetLastError(static_cast<int>(error));
    return kSocketError;
}

// The system's family number for a Windows Sockets one, or AF_UNSPEC.
int SystemFamily(int family)
{
    switch (family) {
    case kPfInet: return AF_INET;
    case kPfInet6: return AF_INET6;
    default: return AF_UNSPEC;
    }
}

// As on POSIX systems (net/PosixSocketApi.cpp): the length is 0 when the
// text is no address of the family or the port lies outside 0 to 65535.
int MakeAddress(std::string_view ip, int port, int family, sockaddr_storage& storage)
{
    storage = {};
    if (port < 0 || port > 65535)
        return 0;
    const auto networkPort = htons(static_cast<u_short>(port));
    if (family == AF_INET) {
        auto& address = reinterpret_cast<sockaddr_in&>(storage);
        address.sin_family = AF_INET;
        address.sin_port = networkPort;
        if (ip.empty())
            address.sin_addr.s_addr = htonl(INADDR_ANY);
        else if (SocketApi::IsDottedAddress(ip))
            address.sin_addr.s_addr = SocketApi::TextToAddress(ip);
        else
            return 0;
        return sizeof address;
    }
    if (family == AF_INET6) {
        auto& address = reinterpret_cast<sockaddr_in6&>(storage);
        address.sin6_family = AF_INET6;
        address.sin6_port = networkPort;
        if (ip.empty()) {
            address.sin6_addr = in6addr_any;
        } else {
            const std::string literal = SocketApi::IPv6Literal(ip);
            if (literal.empty() || ::inet_pton(AF_INET6, literal.c_str(), &address.sin6_addr) != 1)
                return 0;
        }
        return sizeof address;
    }
    return 0;
}

std::string AddressText(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return SocketApi::AddressToText(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    if (address->sa_family == AF_INET6) {
        char text[INET6_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
        return text;
    }
    return {};
}

int AddressPort(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    if (address->sa_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    return 0;
}

int Query(NativeSocket socket, std::string& ip, int& port, bool peer)
{
    sockaddr_storage address{};
    int length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    const int result = peer ? ::getpeername(socket, generic, &length) : ::getsockname(socket, generic, &length);
    if (result != 0)
        return kSocketError;
    ip = AddressText(generic);
    port = AddressPort(generic);
    return 0;
}

// A send or receive of at most what one call takes.
int Part(size_t length)
{
    return static_cast<int>(std::min<size_t>(length, 0x40000000));
}

void SetBlocking(NativeSocket socket, bool blocking)
{
    u_long nonBlocking = blocking ? 0 : 1;
    ::ioctlsocket(socket, FIONBIO, &nonBlocking);
}

using Clock = std::chrono::steady_clock;

} // namespace

WinsockSocketApi::WinsockSocketApi()
{
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        throw Error("Winsock kann nicht gestartet werden.");
}

WinsockSocketApi::~WinsockSocketApi()
{
    for (const auto& [socket, event] : wakeEvents_)
        ::WSACloseEvent(event);
    ::WSACleanup();
}

void* WinsockSocketApi::WakeEvent(NativeSocket socket)
{
    const std::lock_guard lock(eventsMutex_);
    const auto found = wakeEvents_.find(socket);
    return found == wakeEvents_.end() ? nullptr : found->second;
}

NativeSocket WinsockSocketApi::SockCreate(int type, int protocol, int family)
{
    if (type != kSockStream)
        return Fail(NetError::SocketTypeNotSupported);
    const int systemFamily = SystemFamily(family);
    if (systemFamily == AF_UNSPEC)
        return Fail(NetError::AddressFamilyNotSupported);
    // Not inherited by programs the process starts.
    const SOCKET socket = ::WSASocketW(systemFamily, SOCK_STREAM, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        return kInvalidSocket;
    const WSAEVENT wake = ::WSACreateEvent();
    if (wake == WSA_INVALID_EVENT) {
        const int error = ::WSAGetLastError();
        ::closesocket(socket);
        ::WSASetLastError(error);
        return kInvalidSocket;
    }
    const std::lock_guard lock(eventsMutex_);
    wakeEvents_[socket] = wake;
    return socket;
}

int WinsockSocketApi::SockBind(NativeSocket socket, std::string_view ip, int port)
{
    int family = SystemFamily(AddressFamily(ip));
    if (ip.empty()) {
        WSAPROTOCOL_INFOW info{};
        int length = sizeof info;
        if (::getsockopt(socket, SOL_SOCKET, SO_PROTOCOL_INFOW, reinterpret_cast<char*>(&info), &length) != 0)
            return kSocketError;
        family = info.iAddressFamily;
    }
    sockaddr_storage address{};
    const int length = MakeAddress(ip, port, family, address);
    if (length == 0)
        return Fail(NetError::AddressNotAvailable);
    // Exclusive, so that no other program can take over a port this one
    // listens on.
    BOOL exclusive = TRUE;
    ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0 : kSocketError;
}

int WinsockSocketApi::SockConnect(NativeSocket socket, int family, std::string_view ip, int port, TimeLimit limit)
{
    const int systemFamily = SystemFamily(family);
    if (systemFamily == AF_UNSPEC)
        return Fail(NetError::AddressFamilyNotSupported);
    sockaddr_storage storage{};
    const int length = MakeAddress(ip, port, systemFamily, storage);
    if (length == 0)
        return Fail(NetError::AddressNotAvailable);
    // Every connect goes on in the background while the wait keeps the time
    // and listens for the wake event, so that a cancel ends it.
    SetBlocking(socket, false);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&storage), length) == 0) {
        SetBlocking(socket, true);
        return 0;
    }
    if (::WSAGetLastError() != WSAEWOULDBLOCK) {
        const int error = ::WSAGetLastError();
        SetBlocking(socket, true);
        ::WSASetLastError(error);
        return kSocketError;
    }
    const int ready = WaitFor(socket, FD_CONNECT, limit);
    if (ready < 0)
        return kSocketError;
    if (ready == 0)
        return Fail(NetError::TimedOut);
    int error = 0;
    int size = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0)
        return kSocketError;
    return error == 0 ? 0 : Fail(static_cast<NetError>(error));
}

int WinsockSocketApi::SockShutdown(NativeSocket socket, int how)
{
    if (how == SD_BOTH)
        if (void* wake = WakeEvent(socket))
            ::WSASetEvent(wake);
    return ::shutdown(socket, how) == 0 ? 0 : kSocketError;
}

int WinsockSocketApi::SockClose(NativeSocket socket)
{
    {
        const std::lock_guard lock(eventsMutex_);
        const auto found = wakeEvents_.find(socket);
        if (found != wakeEvents_.end()) {
            ::WSACloseEvent(found->second);
            wakeEvents_.erase(found);
        }
    }
    return ::closesocket(socket) == 0 ? 0 : kSocketError;
}

std::ptrdiff_t WinsockSocketApi::SockSend(NativeSocket socket, const char* data, size_t length, int flags)
{
    // Windows Sockets raises no signal for a peer that has gone.
    if ((flags & kMsgDontWait) == 0)
        return ::send(socket, data, Part(length), flags);
    SetBlocking(socket, false);
    const int sent = ::send(socket, data, Part(length), flags & ~kMsgDontWait);
    const int error = ::WSAGetLastError();
    SetBlocking(socket, true);
    ::WSASetLastError(error);
    return sent;
}

std::ptrdiff_t WinsockSocketApi::SockRecv(NativeSocket socket, char* buffer, size_t length, int flags)
{
    if ((flags & kMsgDontWait) == 0)
        return ::recv(socket, buffer, Part(length), flags);
    SetBlocking(socket, false);
    const int received = ::recv(socket, buffer, Part(length), flags & ~kMsgDontWait);
    const int error = ::WSAGetLastError();
    SetBlocking(socket, true);
    ::WSASetLastError(error);
    return received;
}

int WinsockSocketApi::WaitFor(NativeSocket socket, long events, TimeLimit limit)
{
    void* wake = WakeEvent(socket);
    const WSAEVENT ready = ::WSACreateEvent();
    if (ready == WSA_INVALID_EVENT)
        return kSocketError;
    const std::unique_ptr<void, decltype(&::WSACloseEvent)> owner(ready, &::WSACloseEvent);
    // Registering records at once what already holds (data waiting, room to
    // send, a close), so nothing that came before the wait is missed.
    if (::WSAEventSelect(socket, ready, events | FD_CLOSE) != 0)
        return kSocketError;
    const bool unlimited = !limit;
    const auto deadline =
        Clock::now() + std::max(limit.value_or(std::chrono::milliseconds(0)), std::chrono::milliseconds(0));
    DWORD timeout = WSA_INFINITE;
    if (!unlimited)
        timeout = static_cast<DWORD>(
            std::max<long long>(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count(), 0));
    WSAEVENT watched[2] = {ready, wake};
    const DWORD result = ::WSAWaitForMultipleEvents(wake != nullptr ? 2 : 1, watched, FALSE, timeout, FALSE);
    ::WSAEventSelect(socket, nullptr, 0);
    SetBlocking(socket, true);
    // Woken by the shutdown: as poll() reports a socket shut down, it may be
    // read (and reads its end) or written (and fails).
    if (result == WSA_WAIT_EVENT_0 || result == WSA_WAIT_EVENT_0 + 1)
        return 1;
    if (result == WSA_WAIT_TIMEOUT)
        return 0;
    return kSocketError;
}

int WinsockSocketApi::SockWaitReadable(NativeSocket socket, TimeLimit limit)
{
    return WaitFor(socket, FD_READ | FD_ACCEPT, limit);
}

int WinsockSocketApi::SockWaitWritable(NativeSocket socket, TimeLimit limit)
{
    return WaitFor(socket, FD_WRITE, limit);
}

int WinsockSocketApi::SockResetOnClose(NativeSocket socket)
{
    const linger abortive{1, 0};
    return ::setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive) == 0
               ? 0
               : kSocketError;
}

int64_t WinsockSocketApi::SockUnsentCount(NativeSocket /*socket*/)
{
    return -1;
}

int WinsockSocketApi::SockSetOption(NativeSocket socket, int level, int option, int32_t value)
{
    // The option numbers are those of Windows Sockets; only the TCP no-delay
    // option is used.
    if (level != kIpProtoTcp || option != kTcpNoDelay)
        return Fail(NetError::BadProtocolOption);
    const DWORD flag = value;
    return ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&flag), sizeof flag) == 0
               ? 0
               : kSocketError;
}

int WinsockSocketApi::QueryLocal(NativeSocket socket, std::string& ip, int& port)
{
    return Query(socket, ip, port, false);
}

int WinsockSocketApi::QueryPeer(NativeSocket socket, std::string& ip, int& port)
{
    return Query(socket, ip, port, true);
}

std::string WinsockSocketApi::ResolveName(const std::string& host)
{
    return Lookup(host, AF_INET).front();
}

std::vector<std::string> WinsockSocketApi::ResolveAddresses(const std::string& host)
{
    return Lookup(host, AF_UNSPEC);
}

std::vector<std::string> WinsockSocketApi::Lookup(const std::string& host, int family)
{
    if (host.find('\0') != std::string::npos) {
        Fail(NetError::HostNotFound);
        CheckSocketResult(kSocketError);
    }
    // The UTF-16 call takes an international name as it is.
    ADDRINFOW hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* found = nullptr;
    if (::GetAddrInfoW(platform::Widen(host).c_str(), nullptr, &hints, &found) != 0)
        CheckSocketResult(kSocketError);
    const std::unique_ptr<ADDRINFOW, decltype(&::FreeAddrInfoW)> owner(found, &::FreeAddrInfoW);
    std::vector<std::string> addresses;
    for (const ADDRINFOW* entry = found; entry != nullptr; entry = entry->ai_next) {
        std::string text = AddressText(entry->ai_addr);
        if (!text.empty() && std::find(addresses.begin(), addresses.end(), text) == addresses.end())
            addresses.push_back(std::move(text));
    }
    if (addresses.empty()) {
        Fail(NetError::NoData);
        CheckSocketResult(kSocketError);
    }
    return addresses;
}

std::string WinsockSocketApi::LocalHostName()
{
    wchar_t name[256] = {};
    if (::GetHostNameW(name, 255) != 0 || name[0] == L'\0')
        return "localhost";
    return platform::Narrow(name);
}

NetError WinsockSocketApi::LastSocketError()
{
    return static_cast<NetError>(::WSAGetLastError());
}

SocketApi& Sockets()
{
    static WinsockSocketApi sockets;
    return sockets;
}

} // namespace sendolin
