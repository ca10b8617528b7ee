// One IPv4 or IPv6 socket with its local and peer address. The handle owns the
// socket and closes it when it is destroyed.
#pragma once

#include "net/SocketApi.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace sendolin {

class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Closes any socket held (clearing the local address too), then creates
    // a new one of the family; Error when none can be had.
    void OpenSocket(int type, int protocol, int family = kPfInet);

    // Shuts down the sending side and closes the socket, ignoring failures;
    // forgets the peer address and, with clearLocal, the local one. Nothing
    // happens while the handle holds no socket.
    void ShutSocket(bool clearLocal);

    // Closes any socket and forgets every address.
    void Reset();

    // Closes the socket abortively: what the system has not yet sent is
    // dropped and the peer receives a reset instead of the orderly end.
    // Forgets the peer address; nothing happens while no socket is held.
    void CloseAbortively();

    // The one member another thread may call while this one works: shuts
    // the socket down in both directions, so that a send, a receive, a
    // wait or a connect running on it returns at once, makes its close
    // abortive, so that nothing more goes out, and makes OpenSocket fail
    // (NetworkError ConnectionAborted) until ClearInterrupt. The socket
    // stays open until its owner closes it.
    void Interrupt();
    void ClearInterrupt();

    // Binds to IP and Port (empty and 0: any) and reads back what the
    // library chose. Error "Socket konnte nicht gebunden werden. ..." when the
    // address is in use,
    // NetworkError for any other failure.
    void BindLocal();

    void SetPeerAddress(std::string address, int port);

    // The result of the connect call (−1 on failure: the caller checks it
    // with CheckSocketResult). A connect that does not stand within the
    // limit (none: no limit of its own) fails with TimedOut.
    // On success the local and peer addresses are read back from the library.
    int ConnectPeer(int family, TimeLimit limit = std::nullopt);

    // Bytes taken by the library, or −1. Sends never raise SIGPIPE. With
    // kMsgDontWait in flags a send or receive that would block fails with
    // 10035 instead; the socket itself stays blocking.
    std::ptrdiff_t SocketSend(const char* data, size_t length, int flags);
    // Bytes received, 0 when the peer has closed in order, or −1.
    std::ptrdiff_t SocketReceive(char* buffer, size_t length, int flags);

    // Whether data or the peer's close can be read within the time limit
    // (none: no limit). A failed wait answers false. ConnectionClosedError when
    // the handle holds no socket.
    bool WaitReadable(TimeLimit limit);
    // The same for room to send.
    bool WaitWritable(TimeLimit limit);

    // NetworkError on failure.
    void SetOption(int level, int option, int32_t value);

    // The bytes handed to the system that the peer has not yet
    // acknowledged; −1 when the system cannot tell or no socket is held.
    int64_t UnsentCount() const;

    bool IsOpen() const { return socket_ != kInvalidSocket; }
    NativeSocket Handle() const { return socket_; }

    const std::string& IP() const { return ip_; }
    int Port() const { return port_; }
    void SetPort(int port) { port_ = port; }
    const std::string& PeerIP() const { return peerIP_; }
    int PeerPort() const { return peerPort_; }

private:
    void CloseHandle();
    void ForgetPeer();

    // Guards socket_ and interrupted_ wherever the socket is opened or
    // closed, so that Interrupt never reaches a closed (or reused) handle.
    std::mutex handleMutex_;
    bool interrupted_ = false;
    NativeSocket socket_ = kInvalidSocket;
    std::string ip_;
    std::string peerIP_;
    int port_ = 0;
    int peerPort_ = 0;
};

} // namespace sendolin
