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
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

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

// The library's latest error as text, for the record.
std::string TlsErrorText()
{
    char text[256] = "no reason given";
    if (const unsigned long code = ERR_peek_last_error(); code != 0)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

} // namespace

// The server itself: a thread of the test process that accepts and serves
// the connections one after the other.
class FakeServer::Engine {
public:
    using Connection = FakeServer::Connection;

    Engine(std::vector<std::string> script, FakeServerOptions options);
    Engine(SmtpResponder responder, FakeServerOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void AddConnectionScript(std::vector<std::string> script);
    void Resume();
    int Port() const { return port_; }
    const std::string& Address() const { return options_.address; }
    std::vector<Connection> Connections();

private:
    struct Step;
    class Session;
    class TlsContext;

    void LoadTls();
    void Start();
    void Serve();
    void RunScript(Session& session, const std::vector<Step>& steps);
    void RunSmtp(Session& session);
    static void RecordUntilClosed(Session& session);
    void Settle(std::unique_lock<std::mutex>& lock);
    bool ConnectionPending() const;

    std::vector<std::vector<Step>> scripts_;
    SmtpResponder responder_;
    bool smtp_ = false;
    FakeServerOptions options_;
    std::unique_ptr<TlsContext> tls_;

    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = false;
    bool resumed_ = false;
    bool stopping_ = false;
    std::vector<Connection> connections_;
    std::vector<int> parked_; // connections waiting in "W"
    std::thread thread_;
};

struct FakeServer::Engine::Step {
    enum Kind { Send, Raw, Receive, Data, Close, Reset, Wait, Pause, StartTls } kind;
    std::string text;
};

// The server's certificate and key, loaded once.
class FakeServer::Engine::TlsContext {
public:
    TlsContext(const std::string& certificateFile, const std::string& keyFile)
        : context_(SSL_CTX_new(TLS_server_method()))
    {
        if (context_ == nullptr || SSL_CTX_use_certificate_chain_file(context_, certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(context_) != 1) {
            const std::string reason = TlsErrorText();
            SSL_CTX_free(context_);
            throw std::runtime_error("fake server: cannot load " + certificateFile + ": " + reason);
        }
    }
    ~TlsContext() { SSL_CTX_free(context_); }
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* Get() const { return context_; }

private:
    SSL_CTX* context_;
};

// One accepted connection. Every wait also watches the server's wake-up
// pipe, so that destroying the server ends any step at once.
class FakeServer::Engine::Session {
public:
    Session(Engine& server, int socket, size_t index) : server_(server), socket_(socket), index_(index) {}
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
            ssize_t sent;
            if (ssl_) {
                ERR_clear_error();
                const int written = SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size()));
                if (written <= 0) {
                    if (!WaitForTls(written))
                        return false;
                    continue;
                }
                sent = written;
            } else {
                if (!Wait(POLLOUT))
                    return false;
                sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (sent < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (sent <= 0)
                    return false;
            }
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    // Runs the server's side of the TLS handshake and records its outcome;
    // after a failure the connection goes on in plain.
    bool StartTls(SSL_CTX* context)
    {
        ssl_.reset(SSL_new(context));
        if (!ssl_ || SSL_set_fd(ssl_.get(), socket_) != 1)
            throw std::runtime_error("fake server: no TLS session: " + TlsErrorText());
        for (;;) {
            ERR_clear_error();
            const int result = SSL_accept(ssl_.get());
            if (result == 1 || !WaitForTls(result))
                break;
        }
        const bool established = SSL_is_init_finished(ssl_.get()) == 1;
        const std::lock_guard lock(server_.mutex_);
        Connection& record = server_.connections_[index_];
        if (const char* name = SSL_get_servername(ssl_.get(), TLSEXT_NAMETYPE_host_name))
            record.serverName = name;
        record.tls = established;
        if (!established) {
            record.tlsFailure = TlsErrorText();
            ssl_.reset();
        }
        return established;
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
        if (ssl_) {
            ERR_clear_error();
            SSL_shutdown(ssl_.get());
            ssl_.reset();
        }
        ::shutdown(socket_, SHUT_WR);
        char scratch[4096];
        for (int i = 0; i < 64 && ::recv(socket_, scratch, sizeof scratch, 0) > 0; ++i) {
        }
        ::close(socket_);
        socket_ = -1;
    }

    // Closes with a reset (RST) instead of an orderly close, as a server
    // that crashes or a firewall that drops the connection does.
    void Reset()
    {
        ssl_.reset();
        const linger abort{1, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(socket_);
        socket_ = -1;
    }

    // Keeps the connection open, unread, until the server is destroyed.
    void Park()
    {
        ssl_.reset();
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

    // Waits for what the TLS call that returned result wants; false when
    // the call failed or the server stops.
    bool WaitForTls(int result)
    {
        switch (SSL_get_error(ssl_.get(), result)) {
        case SSL_ERROR_WANT_READ: return Wait(POLLIN);
        case SSL_ERROR_WANT_WRITE: return Wait(POLLOUT);
        default: return false;
        }
    }

    // Reads what has come (decrypted inside TLS); false when the client
    // closed or the server stops.
    bool Fill()
    {
        for (;;) {
            char chunk[8192];
            ssize_t received;
            if (ssl_) {
                // Decrypted bytes may wait inside the library, so read first.
                ERR_clear_error();
                const int read = SSL_read(ssl_.get(), chunk, sizeof chunk);
                if (read <= 0) {
                    if (SSL_get_error(ssl_.get(), read) == SSL_ERROR_ZERO_RETURN) {
                        const std::lock_guard lock(server_.mutex_);
                        server_.connections_[index_].closeNotify = true;
                    }
                    if (!WaitForTls(read))
                        return false;
                    continue;
                }
                received = read;
            } else {
                if (!Wait(POLLIN))
                    return false;
                received = ::recv(socket_, chunk, sizeof chunk, 0);
                if (received < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (received <= 0)
                    return false;
            }
            pending_.append(chunk, static_cast<size_t>(received));
            const std::lock_guard lock(server_.mutex_);
            server_.connections_[index_].received.append(chunk, static_cast<size_t>(received));
            return true;
        }
    }

    Engine& server_;
    int socket_;
    size_t index_;
    std::string pending_;
    std::unique_ptr<SSL, SslFree> ssl_;
};

FakeServer::Engine::Engine(std::vector<std::string> script, FakeServerOptions options) : options_(std::move(options))
{
    LoadTls();
    AddConnectionScript(std::move(script));
    Start();
}

FakeServer::Engine::Engine(SmtpResponder responder, FakeServerOptions options)
    : responder_(std::move(responder)),
      smtp_(true),
      options_(std::move(options))
{
    LoadTls();
    Start();
}

void FakeServer::Engine::LoadTls()
{
    if (!options_.certificateFile.empty())
        tls_ = std::make_unique<TlsContext>(options_.certificateFile, options_.keyFile);
    else if (options_.implicitTls)
        throw std::invalid_argument("fake server: TLS needs a certificate");
}

FakeServer::Engine::~Engine()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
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

void FakeServer::Engine::AddConnectionScript(std::vector<std::string> script)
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
        else if (step == "Z" && last)
            steps.push_back({Step::Reset, {}});
        else if (step == "W" && last)
            steps.push_back({Step::Wait, {}});
        else if (step == "P")
            steps.push_back({Step::Pause, {}});
        else if (step == "T" && tls_)
            steps.push_back({Step::StartTls, {}});
        else
            throw std::invalid_argument("fake server: bad script step '" + script[i] + "'");
    }
    const std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(steps));
}

void FakeServer::Engine::Resume()
{
    {
        const std::lock_guard lock(mutex_);
        resumed_ = true;
    }
    changed_.notify_all();
}

void FakeServer::Engine::Start()
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("fake server: pipe failed");
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];

    // The loopback address of either family; ports sit at the same place in both.
    sockaddr_storage storage{};
    socklen_t length;
    const bool ipv6 = options_.address == "::1";
    if (ipv6) {
        auto& address = reinterpret_cast<sockaddr_in6&>(storage);
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        length = sizeof address;
    } else if (options_.address == "127.0.0.1") {
        auto& address = reinterpret_cast<sockaddr_in&>(storage);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof address;
    } else {
        throw std::invalid_argument("fake server: listens on 127.0.0.1 or ::1 only, not " + options_.address);
    }
    auto* address = reinterpret_cast<sockaddr*>(&storage);
    listener_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int only = 1;
    if (listener_ < 0 || (ipv6 && ::setsockopt(listener_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) != 0) ||
        ::bind(listener_, address, length) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, address, &length) != 0) {
        ::close(listener_);
        ::close(wakeRead_);
        ::close(wakeWrite_);
        throw std::runtime_error("fake server: cannot listen on " + options_.address);
    }
    port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6&>(storage).sin6_port
                       : reinterpret_cast<sockaddr_in&>(storage).sin_port);
    thread_ = std::thread([this] {
        // A TLS write to a client that has gone would otherwise raise
        // SIGPIPE and end the whole test program; blocked, it stays pending
        // on this thread and the write fails with EPIPE.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        Serve();
    });
}

void FakeServer::Engine::Serve()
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
            if (options_.implicitTls && !session.StartTls(tls_->Get()))
                RecordUntilClosed(session);
            else if (smtp_)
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

void FakeServer::Engine::RunScript(Session& session, const std::vector<Step>& steps)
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
        case Step::Close: session.Close(); return;
        case Step::Reset: session.Reset(); return;
        case Step::Wait: session.Park(); return;
        case Step::Pause: {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return resumed_ || stopping_; });
            if (stopping_)
                return;
            break;
        }
        case Step::StartTls:
            if (!session.StartTls(tls_->Get())) {
                RecordUntilClosed(session);
                return;
            }
            break;
        }
    }
    RecordUntilClosed(session);
}

void FakeServer::Engine::RecordUntilClosed(Session& session)
{
    while (session.ReceiveLine()) {
    }
}

void FakeServer::Engine::RunSmtp(Session& session)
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
        } else if (verb == "STARTTLS" && tls_) {
            const std::string answer = reply(verb, "220 Ready to start TLS");
            if (!send(answer))
                return;
            if (answer.starts_with("220") && !session.StartTls(tls_->Get())) {
                RecordUntilClosed(session);
                return;
            }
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

bool FakeServer::Engine::ConnectionPending() const
{
    pollfd entry{listener_, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

void FakeServer::Engine::Settle(std::unique_lock<std::mutex>& lock)
{
    // A client that has connected is either being served or still waiting
    // in the listen queue; both must end before the record is complete.
    if (!changed_.wait_for(lock, kSettleLimit, [this] { return !busy_ && !ConnectionPending(); }))
        throw std::runtime_error("fake server: a connection is still open; close the client before reading the record");
}

std::vector<FakeServer::Connection> FakeServer::Engine::Connections()
{
    std::unique_lock lock(mutex_);
    Settle(lock);
    return connections_;
}

FakeServer::FakeServer(std::vector<std::string> script) : FakeServer(std::move(script), FakeServerOptions{}) {}

FakeServer::FakeServer(SmtpResponder responder) : FakeServer(std::move(responder), FakeServerOptions{}) {}

FakeServer::FakeServer(std::vector<std::string> script, FakeServerOptions options)
    : engine_(std::make_unique<Engine>(std::move(script), std::move(options)))
{}

FakeServer::FakeServer(SmtpResponder responder, FakeServerOptions options)
    : engine_(std::make_unique<Engine>(std::move(responder), std::move(options)))
{}

FakeServer::~FakeServer() = default;

void FakeServer::AddConnectionScript(std::vector<std::string> script)
{
    engine_->AddConnectionScript(std::move(script));
}

void FakeServer::Resume()
{
    engine_->Resume();
}

int FakeServer::Port() const
{
    return engine_->Port();
}

const std::string& FakeServer::Address() const
{
    return engine_->Address();
}

std::vector<FakeServer::Connection> FakeServer::Connections()
{
    return engine_->Connections();
}

} // namespace sendolin::test
