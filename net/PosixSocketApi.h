// The socket library of POSIX systems behind SocketApi, for IPv4 and IPv6. Its
// errno values and resolver errors are mapped onto NetError.
#pragma once

#include "net/SocketApi.h"

namespace sendolin {

// The NetError of an errno value; values without a counterpart pass
// through as their own number (they are all below 10000, so they never meet
// a number of the error table).
NetError NetErrorFromErrno(int error);

// The NetError of a getaddrinfo result; systemError is the errno value that
// goes with EAI_SYSTEM.
NetError NetErrorFromResolver(int resolverError, int systemError);

class PosixSocketApi : public SocketApi {
public:
    PosixSocketApi() = default;

    NativeSocket SockCreate(int type, int protocol, int family = kPfInet) override;
    int SockBind(NativeSocket socket, std::string_view ip, int port) override;
    int SockConnect(NativeSocket socket, int family, std::string_view ip, int port,
                    TimeLimit limit = std::nullopt) override;
    int SockShutdown(NativeSocket socket, int how) override;
    int SockClose(NativeSocket socket) override;
    int SockResetOnClose(NativeSocket socket) override;
    int64_t SockUnsentCount(NativeSocket socket) override;
    std::ptrdiff_t SockSend(NativeSocket socket, const char* data, size_t length, int flags) override;
    std::ptrdiff_t SockRecv(NativeSocket socket, char* buffer, size_t length, int flags) override;
    int SockWaitReadable(NativeSocket socket, TimeLimit limit) override;
    int SockWaitWritable(NativeSocket socket, TimeLimit limit) override;
    int SockSetOption(NativeSocket socket, int level, int option, int32_t value) override;
    int QueryLocal(NativeSocket socket, std::string& ip, int& port) override;
    int QueryPeer(NativeSocket socket, std::string& ip, int& port) override;
    std::string ResolveName(const std::string& host) override;
    std::vector<std::string> ResolveAddresses(const std::string& host) override;
    std::string LocalHostName() override;
    NetError LastSocketError() override;

private:
    // Every address of the name in the family (AF_INET, or AF_UNSPEC for
    // both), in the resolver's order, each once.
    std::vector<std::string> Lookup(const std::string& host, int family);
};

} // namespace sendolin
