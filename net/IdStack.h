// The wrapper of the operating system's socket library. Every failure is
// reported with its Windows Sockets error number, whatever the platform
// numbers it, so that the user reads the same German text everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

using TIdStackSocketHandle = int;

constexpr TIdStackSocketHandle Id_INVALID_SOCKET = -1;
constexpr int Id_SOCKET_ERROR = -1;

// Address families (with the Windows Sockets numbers), socket types and the
// options this system sets.
constexpr int Id_PF_INET = 2;
constexpr int Id_PF_INET6 = 23;
constexpr int Id_SOCK_STREAM = 1;
constexpr int Id_IPPROTO_TCP = 6;
constexpr int Id_TCP_NODELAY = 1;

// A wait without a time limit.
constexpr int IdTimeoutInfinite = -2;
// In place of a time limit: the limit that the connection is set to.
constexpr int IdTimeoutDefault = -1;

// A send or receive flag: fail with 10035 instead of blocking. Windows
// Sockets has no such flag; the stack maps it onto its own means.
constexpr int Id_MSG_DONTWAIT = 0x10000;

// Windows Sockets error numbers that the layers above look at.
constexpr int Id_WSAEWOULDBLOCK = 10035;
constexpr int Id_WSAEAFNOSUPPORT = 10047;
constexpr int Id_WSAEADDRINUSE = 10048;
constexpr int Id_WSAEADDRNOTAVAIL = 10049;
constexpr int Id_WSAESHUTDOWN = 10058;
constexpr int Id_WSAETIMEDOUT = 10060;
constexpr int Id_WSAECONNREFUSED = 10061;
constexpr int Id_WSAHOST_NOT_FOUND = 11001;
constexpr int Id_WSATRY_AGAIN = 11002;
constexpr int Id_WSANO_RECOVERY = 11003;
constexpr int Id_WSANO_DATA = 11004;

class TIdStack {
public:
    virtual ~TIdStack() = default;
    TIdStack(const TIdStack&) = delete;
    TIdStack& operator=(const TIdStack&) = delete;

    // The wrappers. Each returns what the library call returns (−1 on
    // failure, with LastSocketError telling why); addresses are texts, dotted
    // for IPv4 and in the RFC 4291 form for IPv6, and ports are in host order.
    virtual TIdStackSocketHandle SockCreate(int type, int protocol, int family = Id_PF_INET) = 0;
    // An empty ip binds to the any-address of the socket's family.
    virtual int SockBind(TIdStackSocketHandle socket, std::string_view ip, int port) = 0;
    // Waits at most timeout milliseconds (IdTimeoutInfinite: until the
    // system gives up) for the connection to stand; when the limit runs out
    // the call fails with 10060 and the socket is left half-open, so the
    // caller closes it.
    virtual int SockConnect(TIdStackSocketHandle socket, int family, std::string_view ip, int port,
                            int timeout = IdTimeoutInfinite) = 0;
    virtual int SockShutdown(TIdStackSocketHandle socket, int how) = 0;
    virtual int SockClose(TIdStackSocketHandle socket) = 0;
    virtual std::ptrdiff_t SockSend(TIdStackSocketHandle socket, const char* data, size_t length, int flags) = 0;
    virtual std::ptrdiff_t SockRecv(TIdStackSocketHandle socket, char* buffer, size_t length, int flags) = 0;
    // 1 when the socket can be read (data or the peer's close), 0 when the
    // time limit in milliseconds ran out (IdTimeoutInfinite: none), −1 on failure.
    virtual int SockWaitReadable(TIdStackSocketHandle socket, int timeout) = 0;
    // The same for room to send (or a failure that a send would report).
    virtual int SockWaitWritable(TIdStackSocketHandle socket, int timeout) = 0;
    virtual int SockSetOption(TIdStackSocketHandle socket, int level, int option, int32_t value) = 0;
    virtual int QueryLocal(TIdStackSocketHandle socket, std::string& ip, int& port) = 0;
    virtual int QueryPeer(TIdStackSocketHandle socket, std::string& ip, int& port) = 0;

    // The dotted address of a host name; raises EIdSocketError with the
    // resolver's error number when the name cannot be resolved.
    virtual std::string ResolveName(const std::string& host) = 0;
    // Every IPv4 and IPv6 address of a host name, in the resolver's order
    // (which already puts the preferred family first), each once; raises
    // like ResolveName.
    virtual std::vector<std::string> ResolveAddresses(const std::string& host) = 0;
    virtual std::string LocalHostName() = 0;
    // The Windows Sockets number of the last failed call on this thread.
    virtual int LastSocketError() = 0;

    // "LOCALHOST" in any case gives 127.0.0.1 and a dotted address itself,
    // both without a lookup; any other text goes to the resolver.
    std::string HostToIP(const std::string& host);

    // The addresses to try for a host, in order: "LOCALHOST" in any case
    // gives 127.0.0.1, a dotted address and an IPv6 literal (also in
    // brackets, "[::1]") give themselves, all without a lookup; any other
    // text goes to ResolveAddresses.
    std::vector<std::string> HostToIPs(const std::string& host);

    // False when result is not the failure value −1; true when it is and the
    // last error is in ignore; otherwise raises EIdSocketError.
    bool CheckSocketResult(std::ptrdiff_t result, std::initializer_list<int> ignore = {});

    // A new socket of the family; EIdInvalidSocket when the library gives none.
    TIdStackSocketHandle NewSocket(int type, int protocol, int family = Id_PF_INET);

    // Four dot-separated whole numbers from 0 to 255.
    static bool IsDottedAddress(std::string_view text);

    // The IPv6 address that the text spells, without the brackets it may
    // stand in ("[::1]" gives "::1"), or an empty text when it spells none.
    static std::string IPv6Literal(std::string_view text);

    // Id_PF_INET6 for an IPv6 address text, otherwise Id_PF_INET.
    static int AddressFamily(std::string_view ip);

    // "Socket-Fehler # <code>", CR LF, and the German text of the code
    // (nothing after the CR LF for a number without a text).
    static std::string SocketErrorText(int code);

    [[noreturn]] static void ThrowSocketError(int code);

    // Conversions between a dotted text and the four address bytes, the
    // first byte in the lowest-addressed position (network order).
    static uint32_t TextToAddress(std::string_view dotted);
    static std::string AddressToText(uint32_t address);

protected:
    TIdStack() = default;
};

} // namespace sendolin
