#include "net/IdStackPosix.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sendolin {

namespace {

// Like the library's own last error, the number belongs to the calling thread.
thread_local int lastSocketError = 0;

int Fail(int winsockError)
{
    lastSocketError = winsockError;
    return Id_SOCKET_ERROR;
}

int FailWithErrno()
{
    return Fail(WinsockErrorFromErrno(errno));
}

// The socket address of a dotted text and a port, or false when the text is
// not an address or the port lies outside 0 to 65535 (the library then
// reports that it cannot use the address, 10049).
bool MakeAddress(std::string_view ip, int port, sockaddr_in& address)
{
    address = {};
    address.sin_family = AF_INET;
    if (port < 0 || port > 65535)
        return false;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (ip.empty()) {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    if (!TIdStack::IsDottedAddress(ip))
        return false;
    address.sin_addr.s_addr = TIdStack::TextToAddress(ip);
    return true;
}

// A connect interrupted by a signal goes on in the background (POSIX
// connect()); wait until it has finished and take its outcome.
int FinishInterruptedConnect(int socket)
{
    pollfd entry{socket, POLLOUT, 0};
    int ready;
    do
        ready = ::poll(&entry, 1, -1);
    while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return FailWithErrno();
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return FailWithErrno();
    return error == 0 ? 0 : Fail(WinsockErrorFromErrno(error));
}

using Clock = std::chrono::steady_clock;

int Query(int socket, std::string& ip, int& port, bool peer)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    const int result = peer ? ::getpeername(socket, generic, &length) : ::getsockname(socket, generic, &length);
    if (result != 0)
        return FailWithErrno();
    ip = TIdStack::AddressToText(address.sin_addr.s_addr);
    port = ntohs(address.sin_port);
    return 0;
}

} // namespace

int WinsockErrorFromErrno(int error)
{
    switch (error) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES:
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    case EAGAIN: return 10035;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK: return 10035;
#endif
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP: return 10045;
#endif
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    // A send after the peer has gone reports EPIPE where Windows Sockets
    // reports the "shutdown" error.
    case ESHUTDOWN:
    case EPIPE: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    default: return error;
    }
}

int WinsockErrorFromResolver(int resolverError, int systemError)
{
    switch (resolverError) {
    case EAI_NONAME: return Id_WSAHOST_NOT_FOUND;
    case EAI_AGAIN: return Id_WSATRY_AGAIN;
    case EAI_FAIL: return Id_WSANO_RECOVERY;
#ifdef EAI_NODATA
    case EAI_NODATA: return Id_WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return Id_WSANO_DATA;
#endif
    case EAI_MEMORY: return 10055;
    case EAI_FAMILY: return 10047;
    case EAI_SYSTEM: return WinsockErrorFromErrno(systemError);
    default: return Id_WSANO_RECOVERY;
    }
}

TIdStackSocketHandle TIdStackPosix::SockCreate(int type, int protocol)
{
    if (type != Id_SOCK_STREAM)
        return Fail(10044);
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, protocol);
    return socket < 0 ? FailWithErrno() : socket;
}

int TIdStackPosix::SockBind(TIdStackSocketHandle socket, std::string_view ip, int port)
{
    sockaddr_in address{};
    if (!MakeAddress(ip, port, address))
        return Fail(Id_WSAEADDRNOTAVAIL);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return FailWithErrno();
    return 0;
}

int TIdStackPosix::SockConnect(TIdStackSocketHandle socket, int family, std::string_view ip, int port)
{
    if (family != Id_PF_INET)
        return Fail(10047);
    sockaddr_in address{};
    if (!MakeAddress(ip, port, address))
        return Fail(Id_WSAEADDRNOTAVAIL);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 0;
    return errno == EINTR ? FinishInterruptedConnect(socket) : FailWithErrno();
}

int TIdStackPosix::SockShutdown(TIdStackSocketHandle socket, int how)
{
    return ::shutdown(socket, how) == 0 ? 0 : FailWithErrno();
}

int TIdStackPosix::SockClose(TIdStackSocketHandle socket)
{
    return ::close(socket) == 0 ? 0 : FailWithErrno();
}

std::ptrdiff_t TIdStackPosix::SockSend(TIdStackSocketHandle socket, const char* data, size_t length, int flags)
{
    // MSG_NOSIGNAL: a peer that has gone must surface as an error, not as
    // SIGPIPE, which would end the whole program.
    ssize_t sent;
    do
        sent = ::send(socket, data, length, flags | MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent < 0 ? FailWithErrno() : sent;
}

std::ptrdiff_t TIdStackPosix::SockRecv(TIdStackSocketHandle socket, char* buffer, size_t length, int flags)
{
    ssize_t received;
    do
        received = ::recv(socket, buffer, length, flags);
    while (received < 0 && errno == EINTR);
    return received < 0 ? FailWithErrno() : received;
}

int TIdStackPosix::SockWaitReadable(TIdStackSocketHandle socket, int timeout)
{
    // poll() rather than select(): select cannot watch socket numbers from
    // FD_SETSIZE (1024) on.
    const bool unlimited = timeout == IdTimeoutInfinite;
    const auto deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : std::max(timeout, 0));
    for (;;) {
        int wait = -1;
        if (!unlimited) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = static_cast<int>(std::max<long long>(left, 0));
        }
        pollfd entry{socket, POLLIN, 0};
        const int ready = ::poll(&entry, 1, wait);
        if (ready >= 0)
            return ready > 0 && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0 ? 1 : 0;
        if (errno != EINTR)
            return FailWithErrno();
    }
}

int TIdStackPosix::SockSetOption(TIdStackSocketHandle socket, int level, int option, int32_t value)
{
    // The option numbers are those of Windows Sockets; only the TCP no-delay
    // option is used.
    if (level == Id_IPPROTO_TCP && option == Id_TCP_NODELAY) {
        level = IPPROTO_TCP;
        option = TCP_NODELAY;
    } else {
        return Fail(10042);
    }
    return ::setsockopt(socket, level, option, &value, sizeof value) == 0 ? 0 : FailWithErrno();
}

int TIdStackPosix::QueryLocal(TIdStackSocketHandle socket, std::string& ip, int& port)
{
    return Query(socket, ip, port, false);
}

int TIdStackPosix::QueryPeer(TIdStackSocketHandle socket, std::string& ip, int& port)
{
    return Query(socket, ip, port, true);
}

std::string TIdStackPosix::ResolveName(const std::string& host)
{
    // A name with a NUL byte inside would be cut short by the C interface.
    if (host.find('\0') != std::string::npos) {
        Fail(Id_WSAHOST_NOT_FOUND);
        CheckSocketResult(Id_SOCKET_ERROR);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (result != 0) {
        Fail(WinsockErrorFromResolver(result, errno));
        CheckSocketResult(Id_SOCKET_ERROR);
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    return AddressToText(address->sin_addr.s_addr);
}

std::string TIdStackPosix::LocalHostName()
{
    char name[256] = {};
    // A machine whose name cannot be read still needs one for the greeting.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

int TIdStackPosix::LastSocketError()
{
    return lastSocketError;
}

} // namespace sendolin
