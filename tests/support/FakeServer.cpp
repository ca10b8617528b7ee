#include "support/FakeServer.h"

#include "platform/Text.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sendolin::test {

namespace {

// How long Lines() waits for connections to end before it reports a test
// that forgot to close its client; a guard against hangs, not a timing.
constexpr auto kSettleLimit = std::chrono::seconds(30);

// The text of a step after its tag and one separating blank.
std::string StepText(std::string_view step)
{
    step.remove_prefix(2);
    if (!step.empty() && step.front() == ' ')
        step.remove_prefix(1);
    return std::string(step);
}

} // namespace

struct FakeServer::Step {
    enum Kind { Send, Raw, Receive, Data, Close, Wait } kind;
    std::string text;
};

// One accepted connection. Every wait also watches the server's wake-up
// pipe, so that destroying the server ends any step at once.
class FakeServer::Session {
public:
    Session(FakeServer& server, int socket, size_t index) : server_(server), socket_(socket), index_(index) {}
    ~Session()
    {
        if (socket_ >= 0)
            ::close(socket_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            if (!Wait(POLLOUT))
                return false;
            const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    // The next line, recorded; nothing when the client closed or the
    // server stops.
    std::optional<std::string> ReceiveLine()
    {
        for (;;) {
            const size_t end = pending_.find("\r\n");
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 2);
                const std::lock_guard lock(server_.mutex_);
                server_.connections_[index_].lines.push_back(line);
                return line;
            }
            if (!Fill())
                return std::nullopt;
        }
    }

    // Sends FIN first and reads what has arrived unread, so that the client
    // sees an orderly close (closing over unread bytes would reset the
    // connection instead). The reading is bounded: a client that goes on
    // sending gets its reset.
    void Close()
    {
        ::shutdown(socket_, SHUT_WR);
        char scratch[4096];
        for (int i = 0; i < 64 && ::recv(socket_, scratch, sizeof scratch, 0) > 0; ++i) {
        }
        ::close(socket_);
        socket_ = -1;
    }

    // Keeps the connection open, unread, until the server is destroyed.
    void Park()
    {
        const std::lock_guard lock(server_.mutex_);
        server_.parked_.push_back(socket_);
        socket_ = -1;
    }

private:
    bool Wait(short events)
    {
        for (;;) {
            pollfd entries[2] = {{socket_, events, 0}, {server_.wakeRead_, POLLIN, 0}};
            const int ready = ::poll(entries, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || entries[1].revents != 0)
                return false;
            if (entries[0].revents != 0)
                return true;
        }
    }

    bool Fill()
    {
        for (;;) {
            if (!Wait(POLLIN))
                return false;
            char chunk[8192];
            const ssize_t received = ::recv(socket_, chunk, sizeof chunk, 0);
            if (received < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (received <= 0)
                return false;
            pending_.append(chunk, static_cast<size_t>(received));
            const std::lock_guard lock(server_.mutex_);
            server_.connections_[index_].received.append(chunk, static_cast<size_t>(received));
            return true;
        }
    }

    FakeServer& server_;
    int socket_;
    size_t index_;
    std::string pending_;
};

FakeServer::FakeServer(std::vector<std::string> script)
{
    AddConnectionScript(std::move(script));
    Start();
}

FakeServer::FakeServer(SmtpResponder responder) : responder_(std::move(responder)), smtp_(true)
{
    Start();
}

FakeServer::~FakeServer()
{
    const char wake = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &wake, 1);
    if (thread_.joinable())
        thread_.join();
    for (const int socket : parked_)
        ::close(socket);
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void FakeServer::AddConnectionScript(std::vector<std::string> script)
{
    std::vector<Step> steps;
    for (size_t i = 0; i < script.size(); ++i) {
        const std::string_view step = script[i];
        const bool last = i + 1 == script.size();
        if (step.starts_with("S:"))
            steps.push_back({Step::Send, StepText(step) + "\r\n"});
        else if (step.starts_with("R:"))
            steps.push_back({Step::Raw, StepText(step)});
        else if (step == "C:")
            steps.push_back({Step::Receive, {}});
        else if (step == "D:")
            steps.push_back({Step::Data, {}});
        else if (step == "X" && last)
            steps.push_back({Step::Close, {}});
        else if (step == "W" && last)
            steps.push_back({Step::Wait, {}});
        else
            throw std::invalid_argument("fake server: bad script step '" + script[i] + "'");
    }
    const std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(steps));
}

void FakeServer::Start()
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("fake server: pipe failed");
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        ::close(wakeRead_);
        ::close(wakeWrite_);
        throw std::runtime_error("fake server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

void FakeServer::Serve()
{
    for (;;) {
        pollfd entries[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (entries[1].revents != 0)
            return;
        if (entries[0].revents == 0)
            continue;

        size_t index;
        std::vector<Step> steps;
        {
            const std::lock_guard lock(mutex_);
            busy_ = true;
            index = connections_.size();
            connections_.emplace_back();
            if (!smtp_)
                steps = scripts_[std::min(index, scripts_.size() - 1)];
        }
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket >= 0) {
            Session session(*this, socket, index);
            if (smtp_)
                RunSmtp(session);
            else
                RunScript(session, steps);
        }
        {
            const std::lock_guard lock(mutex_);
            busy_ = false;
        }
        changed_.notify_all();
    }
}

void FakeServer::RunScript(Session& session, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Send:
        case Step::Raw:
            if (!session.Send(step.text))
                return;
            break;
        case Step::Receive:
            if (!session.ReceiveLine())
                return;
            break;
        case Step::Data:
            for (;;) {
                const auto line = session.ReceiveLine();
                if (!line)
                    return;
                if (*line == ".")
                    break;
            }
            break;
        case Step::Close:
            session.Close();
            return;
        case Step::Wait:
            session.Park();
            return;
        }
    }
    while (session.ReceiveLine()) {
    }
}

void FakeServer::RunSmtp(Session& session)
{
    const auto reply = [&](const std::string& verb, const char* fallback) {
        const auto found = responder_.replies.find(verb);
        return found != responder_.replies.end() ? found->second : std::string(fallback);
    };
    const auto send = [&](const std::string& text) { return text.empty() || session.Send(text + "\r\n"); };

    if (!send(responder_.greeting))
        return;
    bool inData = false;
    while (const auto line = session.ReceiveLine()) {
        if (inData) {
            if (*line == ".") {
                inData = false;
                if (!send(reply(".", "250 OK queued")))
                    return;
            }
            continue;
        }
        const std::string verb = platform::UpperCase(std::string_view(*line).substr(0, line->find(' ')));
        if (verb == "DATA") {
            const std::string answer = reply(verb, "354 End data with <CR><LF>.<CR><LF>");
            inData = answer.starts_with("354");
            if (!send(answer))
                return;
        } else if (verb == "QUIT") {
            // RFC 5321, section 4.1.1.10: the server replies, then closes.
            send(reply(verb, "221 Bye"));
            session.Close();
            return;
        } else if (!send(reply(verb, "250 OK"))) {
            return;
        }
    }
}

bool FakeServer::ConnectionPending() const
{
    pollfd entry{listener_, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

void FakeServer::Settle(std::unique_lock<std::mutex>& lock)
{
    // A client that has connected is either being served or still waiting
    // in the listen queue; both must end before the record is complete.
    if (!changed_.wait_for(lock, kSettleLimit, [this] { return !busy_ && !ConnectionPending(); }))
        throw std::runtime_error("fake server: a connection is still open; close the client before reading the record");
}

std::vector<std::string> FakeServer::Lines()
{
    std::unique_lock lock(mutex_);
    Settle(lock);
    std::vector<std::string> lines;
    for (const Connection& connection : connections_)
        lines.insert(lines.end(), connection.lines.begin(), connection.lines.end());
    return lines;
}

std::vector<FakeServer::Connection> FakeServer::Connections()
{
    std::unique_lock lock(mutex_);
    Settle(lock);
    return connections_;
}

} // namespace sendolin::test
