// A server that answers with any bytes: replies are read one after the other
// until the connection ends, each within the limits of lines and of their
// length, and every failure is an error of the program's own.
#include "FuzzCheck.h"
#include "net/LineConnection.h"
#include "platform/Error.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

// A listening socket on 127.0.0.1, made once for the whole run.
struct Listener {
    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        FUZZ_CHECK(::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0);
        FUZZ_CHECK(::listen(fd, 4) == 0);
        FUZZ_CHECK(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        port = ntohs(address.sin_port);
    }
    int fd;
    int port;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Listener listener;
    // The whole reply must fit into the socket's buffers, as the one thread
    // writes it before it reads.
    if (size > 100000)
        return 0;

    sendolin::LineConnection client;
    client.SetHost("127.0.0.1");
    client.SetPort(listener.port);
    client.ConnectToHost();
    const int server = ::accept(listener.fd, nullptr, nullptr);
    FUZZ_CHECK(server >= 0);
    for (size_t sent = 0; sent < size;) {
        const ssize_t count = ::send(server, data + sent, size - sent, MSG_NOSIGNAL);
        FUZZ_CHECK(count > 0);
        sent += static_cast<size_t>(count);
    }
    ::close(server);

    try {
        for (;;) {
            const sendolin::Reply reply = client.ReadReply();
            FUZZ_CHECK(!reply.lines.empty());
            FUZZ_CHECK(reply.lines.size() <= sendolin::LineConnection::kMaxReplyLines);
            for (const std::string& line : reply.lines)
                FUZZ_CHECK(line.size() <= sendolin::LineConnection::kMaxLineLength);
        }
    } catch (const sendolin::Error&) {
        // The connection ended, or the server broke a limit.
    }
    return 0;
}
