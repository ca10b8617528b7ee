#include "oauth/LoopbackListener.h"

#include "oauth/OAuthError.h"
#include "oauth/RedirectRequest.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace sendolin::oauth {

namespace {

using Clock = std::chrono::steady_clock;

// The few calls whose names or flags differ between Windows Sockets and the
// POSIX sockets; socket handles fit the int the listener keeps (Windows
// hands out small numbers).
#ifdef _WIN32
using ssize_t = int;
constexpr int MSG_NOSIGNAL = 0;
constexpr int kAgain = WSAEWOULDBLOCK;
int CloseSocket(int fd)
{
    return ::closesocket(static_cast<SOCKET>(fd));
}
int LastSocketError()
{
    return ::WSAGetLastError();
}
int Poll(pollfd* entries, size_t count, int timeout)
{
    return ::WSAPoll(entries, static_cast<ULONG>(count), timeout);
}
int AcceptNonBlocking(int listener)
{
    const SOCKET accepted = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    if (accepted == INVALID_SOCKET)
        return -1;
    u_long nonBlocking = 1;
    ::ioctlsocket(accepted, FIONBIO, &nonBlocking);
    return static_cast<int>(accepted);
}
int OpenListener()
{
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET socket = ::WSASocketW(AF_INET, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    return socket == INVALID_SOCKET ? -1 : static_cast<int>(socket);
}
#else
constexpr int kAgain = EAGAIN;
int CloseSocket(int fd)
{
    return ::close(fd);
}
int LastSocketError()
{
    return errno;
}
int Poll(pollfd* entries, size_t count, int timeout)
{
    return ::poll(entries, count, timeout);
}
int AcceptNonBlocking(int listener)
{
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}
int OpenListener()
{
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}
#endif

// A poll entry that waits for a socket to be readable (or to accept).
pollfd Readable(int fd)
{
    pollfd entry{};
    entry.fd = fd;
    entry.events = POLLIN;
    return entry;
}

// A request line and its headers; a browser sends nothing longer for a redirect.
constexpr size_t kMaxRequestBytes = 16 * 1024;

// A browser needs one connection, two with its icon; anyone else on the
// computer may open as many as they like. Beyond the cap the oldest one is
// closed, so that a flood of silent connections cannot shut the browser out,
// and none may stay silent for long.
constexpr size_t kMaxConnections = 8;
constexpr std::chrono::seconds kIdleLimit{5};

// When accept fails (no descriptors left), the listener rests this long
// rather than polling a socket that stays ready.
constexpr std::chrono::milliseconds kAcceptPause{200};

[[noreturn]] void ThrowTimeout(std::chrono::milliseconds timeLimit)
{
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(timeLimit).count();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count();
    std::string span;
    if (minutes >= 1)
        span = minutes == 1 ? "einer Minute" : std::to_string(minutes) + " Minuten";
    else
        span = seconds == 1 ? "einer Sekunde" : std::to_string(seconds) + " Sekunden";
    throw OAuthError("Die Anmeldung im Browser wurde nicht innerhalb von " + span + " abgeschlossen.");
}

// A browser's connection and what it has sent so far. Browsers open
// connections ahead of need and may leave them silent, so every connection
// is read as its bytes come, side by side with the others.
class Connection {
public:
    explicit Connection(int fd) : fd_(fd), idleEnd_(Clock::now() + kIdleLimit) {}
    ~Connection()
    {
        if (fd_ >= 0)
            CloseSocket(fd_);
    }
    Connection(Connection&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)),
          idleEnd_(other.idleEnd_),
          head_(std::move(other.head_))
    {}
    Connection& operator=(Connection&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        std::swap(idleEnd_, other.idleEnd_);
        std::swap(head_, other.head_);
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd() const { return fd_; }
    // When the connection is closed unless its request is complete by then.
    Clock::time_point IdleEnd() const { return idleEnd_; }
    const std::string& Head() const { return head_; }
    bool HeadComplete() const { return head_.find("\r\n\r\n") != std::string::npos; }

    // Reads what has come; false when the browser closed or sent too much.
    bool Read()
    {
        char buffer[2048];
        const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
        if (count < 0 && (LastSocketError() == kAgain || LastSocketError() == EINTR))
            return true;
        if (count <= 0)
            return false;
        head_.append(buffer, static_cast<size_t>(count));
        return head_.size() <= kMaxRequestBytes;
    }

private:
    int fd_;
    Clock::time_point idleEnd_;
    std::string head_;
};

std::string Parameter(const std::map<std::string, std::string>& parameters, const std::string& name)
{
    const auto found = parameters.find(name);
    return found == parameters.end() ? std::string() : found->second;
}

void SendPage(int fd, std::string_view status, std::string_view title, std::string_view text)
{
    const std::string body = "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\"><title>" +
                             std::string(title) + "</title></head>\n<body><h1>" + std::string(title) + "</h1><p>" +
                             std::string(text) + "</p></body></html>\n";
    const std::string response =
        "HTTP/1.1 " + std::string(status) +
        "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
    // The page is small enough for the socket's buffer; a browser that went
    // away misses only the page, and the answer it brought still counts.
    size_t sent = 0;
    while (sent < response.size()) {
        const ssize_t count = ::send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return;
        sent += static_cast<size_t>(count);
    }
}

// Answers one complete request: the sign-in's answer when it carries the
// expected state, a refusal for any other request, which ends nothing: a
// forged or stray request must not end the sign-in that the browser is
// still bringing back (RFC 6749 section 10.12).
std::optional<AuthorizationAnswer> Answer(int fd, const std::string& head, std::string_view expectedState)
{
    const auto request = ParseRedirectRequest(head);
    if (!request || request->path != "/") {
        SendPage(fd, "400 Bad Request", "Sendolin", "Diese Seite gibt es nicht.");
        return std::nullopt;
    }
    const auto& parameters = request->query;
    AuthorizationAnswer answer{Parameter(parameters, "code"), Parameter(parameters, "error"),
                               Parameter(parameters, "error_description")};
    const auto state = parameters.find("state");
    if ((answer.code.empty() && answer.error.empty()) || state == parameters.end() || state->second != expectedState) {
        SendPage(fd, "400 Bad Request", "Sendolin: Anmeldung verworfen",
                 "Diese Antwort gehört nicht zu der Anmeldung, die Sendolin begonnen hat.");
        return std::nullopt;
    }
    if (answer.error.empty())
        SendPage(fd, "200 OK", "Sendolin: Anmeldung abgeschlossen",
                 "Sie können dieses Fenster schließen und zu Sendolin zurückkehren.");
    else
        SendPage(fd, "200 OK", "Sendolin: Anmeldung nicht abgeschlossen",
                 "Die Anmeldung wurde nicht abgeschlossen. Sie können dieses Fenster schließen.");
    return answer;
}

} // namespace

LoopbackListener::LoopbackListener()
{
    socket_ = OpenListener();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket_, SOMAXCONN) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (socket_ >= 0)
            CloseSocket(socket_);
        throw OAuthError("Für die Anmeldung im Browser lässt sich auf diesem Rechner kein Port öffnen.");
    }
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    CloseSocket(socket_);
}

std::string LoopbackListener::RedirectUri() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

AuthorizationAnswer LoopbackListener::WaitForAnswer(std::string_view expectedState, std::chrono::milliseconds timeLimit)
{
    const Clock::time_point deadline = Clock::now() + timeLimit;
    std::vector<Connection> connections; // the oldest first
    Clock::time_point acceptPauseEnd;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            ThrowTimeout(timeLimit);
        std::erase_if(connections, [now](const Connection& connection) { return connection.IdleEnd() <= now; });

        // The wait ends at the deadline, the first idle end, or the end of a pause.
        Clock::time_point wakeUp = deadline;
        for (const Connection& connection : connections)
            wakeUp = std::min(wakeUp, connection.IdleEnd());
        const bool accepting = now >= acceptPauseEnd;
        if (!accepting)
            wakeUp = std::min(wakeUp, acceptPauseEnd);
        // A negative socket is passed over by the wait.
        std::vector<pollfd> entries{Readable(accepting ? socket_ : -1)};
        for (const Connection& connection : connections)
            entries.push_back(Readable(connection.fd()));
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeUp - now).count();
        const int ready = Poll(entries.data(), entries.size(), static_cast<int>(std::clamp<long long>(left, 0, 60000)));
        if (ready < 0 && LastSocketError() != EINTR)
            throw OAuthError("Beim Warten auf die Antwort aus dem Browser ist ein Fehler aufgetreten.");
        if (ready <= 0)
            continue;

        // Backwards, so that removing a connection keeps the places of those before it.
        for (size_t i = connections.size(); i-- > 0;) {
            if (entries[i + 1].revents == 0)
                continue;
            if (!connections[i].Read()) {
                connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (!connections[i].HeadComplete())
                continue;
            const Connection complete = std::move(connections[i]);
            connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
            if (auto answer = Answer(complete.fd(), complete.Head(), expectedState))
                return *answer;
        }
        if (entries[0].revents != 0) {
            const int accepted = AcceptNonBlocking(socket_);
            if (accepted >= 0) {
                if (connections.size() >= kMaxConnections)
                    connections.erase(connections.begin());
                connections.emplace_back(accepted);
            } else if (const int error = LastSocketError();
                       error != kAgain && error != EWOULDBLOCK && error != EINTR && error != ECONNABORTED) {
                // Out of descriptors or memory: one connection fewer and a
                // rest give the computer room, and the loop does not spin.
                if (!connections.empty())
                    connections.erase(connections.begin());
                acceptPauseEnd = Clock::now() + kAcceptPause;
            }
        }
    }
}

} // namespace sendolin::oauth
