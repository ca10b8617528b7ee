// The socket library of POSIX systems behind TIdStack, for IPv4 and IPv6. Its
// errno values and resolver errors are mapped onto the Windows Sockets numbers.
#pragma once

#include "net/IdStack.h"

namespace sendolin {

// The Windows Sockets number of an errno value; values without a
// counterpart pass through unchanged (they are all below 10000, so they
// never meet a number of the error table).
int WinsockErrorFromErrno(int error);

// The Windows Sockets number of a getaddrinfo result; systemError is the
// errno value that goes with EAI_SYSTEM.
int WinsockErrorFromResolver(int resolverError, int systemError);

class TIdStackPosix : public TIdStack {
public:
    TIdStackPosix() = default;

    TIdStackSocketHandle SockCreate(int type, int protocol, int family = Id_PF_INET) override;
    int SockBind(TIdStackSocketHandle socket, std::string_view ip, int port) override;
    int SockConnect(TIdStackSocketHandle socket, int family, std::string_view ip, int port,
                    int timeout = IdTimeoutInfinite) override;
    int SockShutdown(TIdStackSocketHandle socket, int how) override;
    int SockClose(TIdStackSocketHandle socket) override;
    std::ptrdiff_t SockSend(TIdStackSocketHandle socket, const char* data, size_t length, int flags) override;
    std::ptrdiff_t SockRecv(TIdStackSocketHandle socket, char* buffer, size_t length, int flags) override;
    int SockWaitReadable(TIdStackSocketHandle socket, int timeout) override;
    int SockWaitWritable(TIdStackSocketHandle socket, int timeout) override;
    int SockSetOption(TIdStackSocketHandle socket, int level, int option, int32_t value) override;
    int QueryLocal(TIdStackSocketHandle socket, std::string& ip, int& port) override;
    int QueryPeer(TIdStackSocketHandle socket, std::string& ip, int& port) override;
    std::string ResolveName(const std::string& host) override;
    std::vector<std::string> ResolveAddresses(const std::string& host) override;
    std::string LocalHostName() override;
    int LastSocketError() override;

private:
    // Every address of the name in the family (AF_INET, or AF_UNSPEC for
    // both), in the resolver's order, each once.
    std::vector<std::string> Lookup(const std::string& host, int family);
};

} // namespace sendolin
