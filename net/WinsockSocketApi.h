// Windows Sockets 2 behind SocketApi, for IPv4 and IPv6. Its error numbers
// are the table's own. A wait watches the socket and a wake event of its own
// together, since shutdown() from another thread does not end a wait in
// Windows Sockets as it ends poll() on Linux.
#pragma once

#include "net/SocketApi.h"

#include <map>
#include <mutex>

namespace sendolin {

class WinsockSocketApi : public SocketApi {
public:
    // Starts Windows Sockets 2.2; Error "Winsock kann nicht gestartet werden."
    // when the system has none.
    WinsockSocketApi();
    ~WinsockSocketApi() override;

    NativeSocket SockCreate(int type, int protocol, int family = kPfInet) override;
    int SockBind(NativeSocket socket, std::string_view ip, int port) override;
    int SockConnect(NativeSocket socket, int family, std::string_view ip, int port,
                    TimeLimit limit = std::nullopt) override;
    // Shutting down both directions also wakes every wait on the socket.
    int SockShutdown(NativeSocket socket, int how) override;
    int SockClose(NativeSocket socket) override;
    int SockResetOnClose(NativeSocket socket) override;
    // Always −1: Windows Sockets does not tell what the peer has acknowledged.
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
    // Waits for the network events (FD_READ, FD_WRITE, FD_CONNECT, …) or the
    // socket's wake event: 1 when one came, 0 when the limit ran out, −1 on
    // failure; 1 as well when woken. The socket is blocking again afterwards.
    int WaitFor(NativeSocket socket, long events, TimeLimit limit);
    // The socket's wake event, made with the socket (a manual-reset one).
    void* WakeEvent(NativeSocket socket);
    std::vector<std::string> Lookup(const std::string& host, int family);

    std::mutex eventsMutex_;
    std::map<NativeSocket, void*> wakeEvents_;
};

} // namespace sendolin
