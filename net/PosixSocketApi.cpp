#include "net/PosixSocketApi.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sendolin {

namespace {

// Like the library's own last error, the number belongs to the calling thread.
thread_local NetError lastSocketError = NetError::None;

int Fail(NetError error)
{
    lastSocketError = error;
    return kSocketError;
}

int FailWithErrno()
{
    return Fail(NetErrorFromErrno(errno));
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

// The socket address of an address text of the family (AF_INET or AF_INET6)
// and a port; an empty text is the family's any-address. The length is 0
// when the text is no address of the family or the port lies outside 0 to
// 65535 (the library then reports that it cannot use the address, 10049).
socklen_t MakeAddress(std::string_view ip, int port, int family, sockaddr_storage& storage)
{
    storage = {};
    if (port < 0 || port > 65535)
        return 0;
    const auto networkPort = htons(static_cast<uint16_t>(port));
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

// The text of an IPv4 or IPv6 socket address; empty for any other family.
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

using Clock = std::chrono::steady_clock;

// Waits until the socket reports one of the events, for at most the limit
// (none: no limit): 1 when it did, 0 when the limit ran out, −1 on failure.
// Signals do not shorten the wait.
int WaitFor(int socket, short events, TimeLimit limit)
{
    // poll() rather than select(): select cannot watch socket numbers from
    // FD_SETSIZE (1024) on.
    const bool unlimited = !limit;
    const auto deadline =
        Clock::now() + std::max(limit.value_or(std::chrono::milliseconds(0)), std::chrono::milliseconds(0));
    for (;;) {
        int wait = -1;
        if (!unlimited) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = static_cast<int>(std::max<long long>(left, 0));
        }
        pollfd entry{socket, events, 0};
        const int ready = ::poll(&entry, 1, wait);
        if (ready >= 0)
            return ready > 0 && (entry.revents & (events | POLLHUP | POLLERR)) != 0 ? 1 : 0;
        if (errno != EINTR)
            return FailWithErrno();
    }
}

// Waits for a connect that goes on in the background (a non-blocking one,
// or one interrupted by a signal, POSIX connect()) and takes its outcome.
int FinishConnect(int socket, TimeLimit limit)
{
    const int ready = WaitFor(socket, POLLOUT, limit);
    if (ready < 0)
        return kSocketError;
    if (ready == 0)
        return Fail(NetError::TimedOut);
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return FailWithErrno();
    return error == 0 ? 0 : Fail(NetErrorFromErrno(error));
}

// Switches a socket to non-blocking mode for its lifetime and back after.
class NonBlocking {
public:
    explicit NonBlocking(int socket) : socket_(socket), flags_(::fcntl(socket, F_GETFL))
    {
        ok_ = flags_ >= 0 && ::fcntl(socket_, F_SETFL, flags_ | O_NONBLOCK) == 0;
    }
    ~NonBlocking()
    {
        if (ok_)
            ::fcntl(socket_, F_SETFL, flags_);
    }
    NonBlocking(const NonBlocking&) = delete;
    NonBlocking& operator=(const NonBlocking&) = delete;

    bool Ok() const { return ok_; }

private:
    int socket_;
    int flags_;
    bool ok_ = false;
};

int Query(int socket, std::string& ip, int& port, bool peer)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    const int result = peer ? ::getpeername(socket, generic, &length) : ::getsockname(socket, generic, &length);
    if (result != 0)
        return FailWithErrno();
    ip = AddressText(generic);
    port = AddressPort(generic);
    return 0;
}

// Send and receive flags: MSG_NOSIGNAL always, since a peer that has gone
// must surface as an error, not as SIGPIPE, which would end the program.
int SystemFlags(int flags)
{
    int system = (flags & ~kMsgDontWait) | MSG_NOSIGNAL;
    if (flags & kMsgDontWait)
        system |= MSG_DONTWAIT;
    return system;
}

} // namespace

NetError NetErrorFromErrno(int error)
{
    switch (error) {
    case EINTR: return NetError::Interrupted;
    case EBADF: return NetError::BadFile;
    case EACCES:
    case EPERM: return NetError::AccessDenied;
    case EFAULT: return NetError::BadAddress;
    case EINVAL: return NetError::InvalidArgument;
    case EMFILE:
    case ENFILE: return NetError::TooManyOpenFiles;
    case EAGAIN: return NetError::WouldBlock;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK: return NetError::WouldBlock;
#endif
    case EINPROGRESS: return NetError::InProgress;
    case EALREADY: return NetError::AlreadyInProgress;
    case ENOTSOCK: return NetError::NotASocket;
    case EDESTADDRREQ: return NetError::DestinationRequired;
    case EMSGSIZE: return NetError::MessageTooLong;
    case EPROTOTYPE: return NetError::WrongProtocolType;
    case ENOPROTOOPT: return NetError::BadProtocolOption;
    case EPROTONOSUPPORT: return NetError::ProtocolNotSupported;
    case ESOCKTNOSUPPORT: return NetError::SocketTypeNotSupported;
    case EOPNOTSUPP: return NetError::OperationNotSupported;
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP: return NetError::OperationNotSupported;
#endif
    case EPFNOSUPPORT: return NetError::ProtocolFamilyNotSupported;
    case EAFNOSUPPORT: return NetError::AddressFamilyNotSupported;
    case EADDRINUSE: return NetError::AddressInUse;
    case EADDRNOTAVAIL: return NetError::AddressNotAvailable;
    case ENETDOWN: return NetError::NetworkDown;
    case ENETUNREACH: return NetError::NetworkUnreachable;
    case ENETRESET: return NetError::NetworkReset;
    case ECONNABORTED: return NetError::ConnectionAborted;
    case ECONNRESET: return NetError::ConnectionReset;
    case ENOBUFS:
    case ENOMEM: return NetError::NoBufferSpace;
    case EISCONN: return NetError::AlreadyConnected;
    case ENOTCONN: return NetError::NotConnected;
    // A send after the peer has gone reports EPIPE where Windows Sockets
    // reports the "shutdown" error.
    case ESHUTDOWN:
    case EPIPE: return NetError::Shutdown;
    case ETOOMANYREFS: return NetError::TooManyReferences;
    case ETIMEDOUT: return NetError::TimedOut;
    case ECONNREFUSED: return NetError::ConnectionRefused;
    case ELOOP: return NetError::SymbolicLinkLoop;
    case ENAMETOOLONG: return NetError::NameTooLong;
    case EHOSTDOWN: return NetError::HostDown;
    case EHOSTUNREACH: return NetError::HostUnreachable;
    case ENOTEMPTY: return NetError::DirectoryNotEmpty;
    default: return static_cast<NetError>(error);
    }
}

NetError NetErrorFromResolver(int resolverError, int systemError)
{
    switch (resolverError) {
    case EAI_NONAME: return NetError::HostNotFound;
    case EAI_AGAIN: return NetError::TryAgain;
    case EAI_FAIL: return NetError::NoRecovery;
#ifdef EAI_NODATA
    case EAI_NODATA: return NetError::NoData;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return NetError::NoData;
#endif
    case EAI_MEMORY: return NetError::NoBufferSpace;
    case EAI_FAMILY: return NetError::AddressFamilyNotSupported;
    case EAI_SYSTEM: return NetErrorFromErrno(systemError);
    default: return NetError::NoRecovery;
    }
}

NativeSocket PosixSocketApi::SockCreate(int type, int protocol, int family)
{
    if (type != kSockStream)
        return Fail(NetError::SocketTypeNotSupported);
    const int systemFamily = SystemFamily(family);
    if (systemFamily == AF_UNSPEC)
        return Fail(NetError::AddressFamilyNotSupported);
    const int socket = ::socket(systemFamily, SOCK_STREAM | SOCK_CLOEXEC, protocol);
    return socket < 0 ? FailWithErrno() : socket;
}

int PosixSocketApi::SockBind(NativeSocket socket, std::string_view ip, int port)
{
    int family = SystemFamily(AddressFamily(ip));
    if (ip.empty()) {
        socklen_t length = sizeof family;
        if (::getsockopt(socket, SOL_SOCKET, SO_DOMAIN, &family, &length) != 0)
            return FailWithErrno();
    }
    sockaddr_storage address{};
    const socklen_t length = MakeAddress(ip, port, family, address);
    if (length == 0)
        return Fail(NetError::AddressNotAvailable);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0)
        return FailWithErrno();
    return 0;
}

int PosixSocketApi::SockConnect(NativeSocket socket, int family, std::string_view ip, int port, TimeLimit limit)
{
    const int systemFamily = SystemFamily(family);
    if (systemFamily == AF_UNSPEC)
        return Fail(NetError::AddressFamilyNotSupported);
    sockaddr_storage storage{};
    const socklen_t length = MakeAddress(ip, port, systemFamily, storage);
    if (length == 0)
        return Fail(NetError::AddressNotAvailable);
    const auto* address = reinterpret_cast<const sockaddr*>(&storage);

    if (!limit) {
        if (::connect(socket, address, length) == 0)
            return 0;
        return errno == EINTR ? FinishConnect(socket, std::nullopt) : FailWithErrno();
    }
    // A limited connect runs in the background while poll() keeps the time;
    // the socket is blocking again afterwards, whatever the outcome.
    const NonBlocking nonBlocking(socket);
    if (!nonBlocking.Ok())
        return FailWithErrno();
    if (::connect(socket, address, length) == 0)
        return 0;
    if (errno == EINPROGRESS || errno == EINTR)
        return FinishConnect(socket, limit);
    return FailWithErrno();
}

int PosixSocketApi::SockShutdown(NativeSocket socket, int how)
{
    return ::shutdown(socket, how) == 0 ? 0 : FailWithErrno();
}

int PosixSocketApi::SockClose(NativeSocket socket)
{
    return ::close(socket) == 0 ? 0 : FailWithErrno();
}

int PosixSocketApi::SockResetOnClose(NativeSocket socket)
{
    const linger abortive{1, 0};
    return ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive) == 0 ? 0 : FailWithErrno();
}

int64_t PosixSocketApi::SockUnsentCount(NativeSocket socket)
{
#ifdef TIOCOUTQ
    // On Linux SIOCOUTQ, the same request as TIOCOUTQ, gives the bytes of the
    // send queue not yet acknowledged (tcp(7)); elsewhere the call fails.
    int unsent = 0;
    if (::ioctl(socket, TIOCOUTQ, &unsent) == 0)
        return unsent;
#else
    (void)socket;
#endif
    return -1;
}

std::ptrdiff_t PosixSocketApi::SockSend(NativeSocket socket, const char* data, size_t length, int flags)
{
    ssize_t sent;
    do
        sent = ::send(socket, data, length, SystemFlags(flags));
    while (sent < 0 && errno == EINTR);
    return sent < 0 ? FailWithErrno() : sent;
}

std::ptrdiff_t PosixSocketApi::SockRecv(NativeSocket socket, char* buffer, size_t length, int flags)
{
    ssize_t received;
    do
        received = ::recv(socket, buffer, length, SystemFlags(flags) & ~MSG_NOSIGNAL);
    while (received < 0 && errno == EINTR);
    return received < 0 ? FailWithErrno() : received;
}

int PosixSocketApi::SockWaitReadable(NativeSocket socket, TimeLimit limit)
{
    return WaitFor(socket, POLLIN, limit);
}

int PosixSocketApi::SockWaitWritable(NativeSocket socket, TimeLimit limit)
{
    return WaitFor(socket, POLLOUT, limit);
}

int PosixSocketApi::SockSetOption(NativeSocket socket, int level, int option, int32_t value)
{
    // The option numbers are those of Windows Sockets; only the TCP no-delay
    // option is used.
    if (level == kIpProtoTcp && option == kTcpNoDelay) {
        level = IPPROTO_TCP;
        option = TCP_NODELAY;
    } else {
        return Fail(NetError::BadProtocolOption);
    }
    return ::setsockopt(socket, level, option, &value, sizeof value) == 0 ? 0 : FailWithErrno();
}

int PosixSocketApi::QueryLocal(NativeSocket socket, std::string& ip, int& port)
{
    return Query(socket, ip, port, false);
}

int PosixSocketApi::QueryPeer(NativeSocket socket, std::string& ip, int& port)
{
    return Query(socket, ip, port, true);
}

std::string PosixSocketApi::ResolveName(const std::string& host)
{
    return Lookup(host, AF_INET).front();
}

std::vector<std::string> PosixSocketApi::ResolveAddresses(const std::string& host)
{
    return Lookup(host, AF_UNSPEC);
}

std::vector<std::string> PosixSocketApi::Lookup(const std::string& host, int family)
{
    // A name with a NUL byte inside would be cut short by the C interface.
    if (host.find('\0') != std::string::npos) {
        Fail(NetError::HostNotFound);
        CheckSocketResult(kSocketError);
    }
    // No AI_ADDRCONFIG: it hides ::1 on a machine whose only IPv6 address is
    // the loopback one, and an address that cannot be reached fails fast
    // and hands over to the next one anyway.
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result != 0) {
        Fail(NetErrorFromResolver(result, errno));
        CheckSocketResult(kSocketError);
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    std::vector<std::string> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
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

std::string PosixSocketApi::LocalHostName()
{
    char name[256] = {};
    // A machine whose name cannot be read still needs one for the greeting.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

NetError PosixSocketApi::LastSocketError()
{
    return lastSocketError;
}

SocketApi& Sockets()
{
    // It holds no state of its own (the last error belongs to the thread),
    // so it may serve sockets that are closed while the program ends.
    static PosixSocketApi sockets;
    return sockets;
}

} // namespace sendolin
