// Ports on 127.0.0.1 or ::1 that misbehave on purpose, for the connection
// tests: one that refuses, one that never answers. Made with the system's
// own sockets (LoopbackPortsPosix.cpp, LoopbackPortsWindows.cpp), not with
// the socket layer under test.
#pragma once

#include <cstdint>

namespace sendolin::test {

// A bound socket on 127.0.0.1 or ::1 (port 0: one the system picks), closed
// with the object.
class LoopbackSocket {
public:
    explicit LoopbackSocket(const char* address = "127.0.0.1", int port = 0);
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int Port() const { return port_; }

protected:
    // Listens with a backlog of 0 and fills it with one connection of its
    // own that nobody accepts.
    void FillBacklog(const char* address);

private:
    std::intptr_t socket_ = -1;
    std::intptr_t filler_ = -1;
    int port_ = 0;
};

// A port that refuses every connection: bound, never listening, so no other
// program can take it while the test runs.
class RefusingPort : public LoopbackSocket {
public:
    explicit RefusingPort(const char* address = "127.0.0.1", int port = 0) : LoopbackSocket(address, port) {}
};

// A port that neither accepts nor refuses: it listens with a backlog of 0,
// one connection that nobody accepts fills it, and the system then drops
// the handshakes of later ones, so their connects wait until they time out.
class FullBacklogPort : public LoopbackSocket {
public:
    explicit FullBacklogPort(const char* address = "127.0.0.1", int port = 0) : LoopbackSocket(address, port)
    {
        FillBacklog(address);
    }
};

// Whether this machine has the IPv6 loopback address.
bool HasIPv6Loopback();

} // namespace sendolin::test
