// The wrapper of the operating system's socket library. Every failure is
// reported as a NetError, whatever the platform numbers it, so that the user
// reads the same German text everywhere.
#pragma once

#include "net/NetError.h"
#include "net/TimeLimit.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

// The system's socket handle: a descriptor on POSIX systems, a SOCKET
// (an unsigned number as wide as a pointer) in Windows Sockets.
#ifdef _WIN32
using NativeSocket = std::uintptr_t;
constexpr NativeSocket kInvalidSocket = ~NativeSocket{0};
#else
using NativeSocket = int;
constexpr NativeSocket kInvalidSocket = -1;
#endif
constexpr int kSocketError = -1;

// Address families (with the Windows Sockets numbers), socket types and the
// options this system sets.
constexpr int kPfInet = 2;
constexpr int kPfInet6 = 23;
constexpr int kSockStream = 1;
constexpr int kIpProtoTcp = 6;
constexpr int kTcpNoDelay = 1;

// A send or receive flag: fail with 10035 instead of blocking. Windows
// Sockets has no such flag; the stack maps it onto its own means.
constexpr int kMsgDontWait = 0x10000;

class SocketApi {
public:
    virtual ~SocketApi() = default;
    SocketApi(const SocketApi&) = delete;
    SocketApi& operator=(const SocketApi&) = delete;

    // The wrappers. Each returns what the library call returns (−1 on
    // failure, with LastSocketError telling why); addresses are texts, dotted
    // for IPv4 and in the RFC 4291 form for IPv6, and ports are in host order.
    virtual NativeSocket SockCreate(int type, int protocol, int family = kPfInet) = 0;
    // An empty ip binds to the any-address of the socket's family.
    virtual int SockBind(NativeSocket socket, std::string_view ip, int port) = 0;
    // Waits at most the time limit (none: until the system gives up) for
    // the connection to stand; when the limit runs out
    // the call fails with 10060 and the socket is left half-open, so the
    // caller closes it.
    virtual int SockConnect(NativeSocket socket, int family, std::string_view ip, int port,
                            TimeLimit limit = std::nullopt) = 0;
    virtual int SockShutdown(NativeSocket socket, int how) = 0;
    virtual int SockClose(NativeSocket socket) = 0;
    // Makes the socket's close abortive (a linger time of 0): the unsent
    // data is dropped and the peer receives a reset.
    virtual int SockResetOnClose(NativeSocket socket) = 0;
    // The bytes sent on the socket that the peer has not yet acknowledged,
    // those still waiting to leave included; −1 when the system cannot tell.
    virtual int64_t SockUnsentCount(NativeSocket socket) = 0;
    virtual std::ptrdiff_t SockSend(NativeSocket socket, const char* data, size_t length, int flags) = 0;
    virtual std::ptrdiff_t SockRecv(NativeSocket socket, char* buffer, size_t length, int flags) = 0;
    // 1 when the socket can be read (data or the peer's close), 0 when the
    // time limit ran out (none: no limit), −1 on failure.
    virtual int SockWaitReadable(NativeSocket socket, TimeLimit limit) = 0;
    // The same for room to send (or a failure that a send would report).
    virtual int SockWaitWritable(NativeSocket socket, TimeLimit limit) = 0;
    virtual int SockSetOption(NativeSocket socket, int level, int option, int32_t value) = 0;
    virtual int QueryLocal(NativeSocket socket, std::string& ip, int& port) = 0;
    virtual int QueryPeer(NativeSocket socket, std::string& ip, int& port) = 0;

    // The dotted address of a host name; raises NetworkError with the
    // resolver's error number when the name cannot be resolved.
    virtual std::string ResolveName(const std::string& host) = 0;
    // Every IPv4 and IPv6 address of a host name, in the resolver's order
    // (which already puts the preferred family first), each once; raises
    // like ResolveName.
    virtual std::vector<std::string> ResolveAddresses(const std::string& host) = 0;
    virtual std::string LocalHostName() = 0;
    // The error of the last failed call on this thread.
    virtual NetError LastSocketError() = 0;

    // "LOCALHOST" in any case gives 127.0.0.1 and a dotted address itself,
    // both without a lookup; any other text goes to the resolver.
    std::string HostToIP(const std::string& host);

    // The addresses to try for a host, in order: "LOCALHOST" in any case
    // gives 127.0.0.1, a dotted address and an IPv6 literal (also in
    // brackets, "[::1]") give themselves, all without a lookup; any other
    // text goes to ResolveAddresses.
    std::vector<std::string> HostToIPs(const std::string& host);

    // False when result is not the failure value −1; true when it is and the
    // last error is in ignore; otherwise raises NetworkError.
    bool CheckSocketResult(std::ptrdiff_t result, std::initializer_list<NetError> ignore = {});

    // A new socket of the family; Error "Socket kann nicht zugewiesen werden."
    // when the library gives none.
    NativeSocket NewSocket(int type, int protocol, int family = kPfInet);

    // Four dot-separated whole numbers from 0 to 255.
    static bool IsDottedAddress(std::string_view text);

    // The IPv6 address that the text spells, without the brackets it may
    // stand in ("[::1]" gives "::1"), or an empty text when it spells none.
    static std::string IPv6Literal(std::string_view text);

    // kPfInet6 for an IPv6 address text, otherwise kPfInet.
    static int AddressFamily(std::string_view ip);

    // Conversions between a dotted text and the four address bytes, the
    // first byte in the lowest-addressed position (network order).
    static uint32_t TextToAddress(std::string_view dotted);
    static std::string AddressToText(uint32_t address);

protected:
    SocketApi() = default;
};

// The process's socket library, made on first use and kept until the
// program ends.
SocketApi& Sockets();

} // namespace sendolin
