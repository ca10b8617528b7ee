// A loopback server for tests whose server side is a piece of code rather
// than a script: a slow reader, a flood. It listens on 127.0.0.1, takes one
// connection and runs the session on a thread of its own with the connected
// socket; the socket closes when the session returns (or the server goes).
#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sendolin::test {

class SessionServer {
public:
    using Session = std::function<void(SessionServer& server, int socket)>;

    // receiveBuffer: the socket's receive buffer in bytes (0: the system's),
    // small for a server that must not take in more than it reads.
    explicit SessionServer(Session session, int receiveBuffer = 0)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("session server: cannot listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, session = std::move(session)] {
            const int socket = ::accept(listener_, nullptr, nullptr);
            if (socket < 0)
                return;
            socket_ = socket;
            if (!stopping_)
                session(*this, socket);
            ended_ = true;
        });
    }

    ~SessionServer()
    {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        // A session that waits for the client returns.
        if (const int socket = socket_; socket >= 0)
            ::shutdown(socket, SHUT_RDWR);
        thread_.join();
        if (socket_ >= 0)
            ::close(socket_);
        ::close(listener_);
    }

    SessionServer(const SessionServer&) = delete;
    SessionServer& operator=(const SessionServer&) = delete;

    int Port() const { return port_; }
    // Whether the test is over: a session that runs without end returns.
    bool Stopping() const { return stopping_; }
    // Whether the session has returned.
    bool Ended() const { return ended_; }

    // Helpers for sessions: the whole text sent; one line read, a byte at a
    // time so that nothing after it is taken (empty when the client closed).
    static bool SendAll(int socket, std::string_view text)
    {
        while (!text.empty()) {
            const ssize_t sent = ::send(socket, text.data(), text.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            text.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }
    static std::string ReadLine(int socket)
    {
        std::string line;
        char byte = 0;
        while (::recv(socket, &byte, 1, 0) == 1) {
            line += byte;
            if (byte == '\n')
                break;
        }
        return line;
    }

private:
    int listener_ = -1;
    std::atomic<int> socket_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> ended_ = false;
    std::thread thread_;
};

} // namespace sendolin::test
