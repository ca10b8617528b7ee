// A fast SMTP sink for benchmarks: it listens on 127.0.0.1, takes any
// dialogue from any number of clients at once, answers every command in one
// write, throws the message data away and acknowledges its end at once. It
// offers AUTH LOGIN and AUTH PLAIN and accepts any credentials. With --tls
// it speaks TLS from the first byte (RFC 8314) with the given certificate
// and key; with --save it keeps the data of the first message in FILE, as
// it arrived (dot-stuffed), so that other senders can be given the very
// same message.
//
//   smtp_sink [--port N] [--report FILE] [--messages N] [--tls CERT KEY] [--save FILE]
//
// It prints "PORT <n>" on standard output once it listens (port 0, the
// default, lets the system choose). It stops on SIGTERM or SIGINT, or after
// the N-th message with --messages N once no client is connected any more,
// and then prints one line of counts, which --report also writes to FILE:
//   connections=<c> messages=<m> bytes=<all bytes received> data_bytes=<message data bytes>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int)
{
    stopRequested = 1;
}

struct Counts {
    long long connections = 0;
    long long messages = 0;
    long long bytes = 0;
    long long dataBytes = 0;
};

// Sends all of text, waiting while the socket's buffer is full.
bool SendAll(int socket, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t sent = ::send(socket, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            text.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN) {
            pollfd entry{socket, POLLOUT, 0};
            ::poll(&entry, 1, -1);
            continue;
        }
        return false;
    }
    return true;
}

// Where --save keeps the first message; null when nothing is to be kept.
FILE* savedMessage = nullptr;

class Session {
public:
    // With tls, the session runs inside TLS on a blocking socket: the sink
    // serves one sender at a time in the benchmarks, and a blocking TLS
    // session needs no state machine of its own.
    Session(int socket, Counts& counts, SSL_CTX* tls) : socket_(socket), counts_(counts)
    {
        if (tls == nullptr)
            return;
        ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) & ~O_NONBLOCK);
        tls_ = SSL_new(tls);
        SSL_set_fd(tls_, socket_);
    }
    ~Session()
    {
        if (tls_ != nullptr)
            SSL_free(tls_);
        ::close(socket_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    int Socket() const { return socket_; }

    bool Greet()
    {
        if (tls_ != nullptr && SSL_accept(tls_) != 1) {
            ERR_print_errors_fp(stderr);
            return false;
        }
        Send("220 sink.localhost ESMTP ready\r\n");
        return Flush();
    }

    // Takes what arrived; false when the session has ended. The replies to
    // the commands of one arrival leave together, as RFC 2920, section 3.2,
    // has a pipelining server answer a group.
    bool Receive()
    {
        bool goOn = true;
        // Decrypted bytes that TLS holds already would not wake poll.
        do {
            goOn = ReceiveChunk();
        } while (goOn && tls_ != nullptr && SSL_pending(tls_) > 0);
        return Flush() && goOn;
    }

private:
    bool ReceiveChunk()
    {
        char chunk[64 * 1024];
        const ssize_t received =
            tls_ != nullptr ? SSL_read(tls_, chunk, sizeof chunk) : ::recv(socket_, chunk, sizeof chunk, 0);
        if (received < 0)
            return tls_ == nullptr && (errno == EAGAIN || errno == EINTR);
        if (received == 0)
            return false;
        counts_.bytes += received;
        std::string_view bytes(chunk, static_cast<size_t>(received));
        while (!bytes.empty()) {
            if (mode_ == Mode::Data) {
                bytes = SkipData(bytes);
                continue;
            }
            const size_t end = bytes.find('\n');
            if (end == std::string_view::npos) {
                line_.append(bytes);
                break;
            }
            line_.append(bytes.substr(0, end));
            bytes.remove_prefix(end + 1);
            if (!line_.empty() && line_.back() == '\r')
                line_.pop_back();
            const bool goOn = Command(line_);
            line_.clear();
            if (!goOn)
                return false;
        }
        return true;
    }

    bool Send(std::string_view text)
    {
        replies_.append(text);
        return true;
    }

    bool Flush()
    {
        const std::string text = std::move(replies_);
        replies_.clear();
        if (text.empty())
            return true;
        if (tls_ == nullptr)
            return SendAll(socket_, text);
        return SSL_write(tls_, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    }

    enum class Mode { Command, Data, AuthUser, AuthPassword, AuthPlain };

    static constexpr std::string_view EndOfData = "\r\n.\r\n";

    // Consumes message data up to and including its end ("." alone on a
    // line, RFC 5321, section 4.1.1.4) and returns what follows it.
    std::string_view SkipData(std::string_view bytes)
    {
        const std::string_view data = SkipDataOnly(bytes);
        if (savedMessage != nullptr && counts_.messages <= 1) {
            std::fwrite(bytes.data(), 1, bytes.size() - data.size(), savedMessage);
            if (counts_.messages == 1) {
                std::fclose(savedMessage);
                savedMessage = nullptr;
            }
        }
        return data;
    }

    std::string_view SkipDataOnly(std::string_view bytes)
    {
        size_t at = 0;
        while (at < bytes.size()) {
            if (matched_ == 0) {
                // Nothing of the end has been seen: jump to the next CR.
                const void* cr = std::memchr(bytes.data() + at, '\r', bytes.size() - at);
                if (cr == nullptr) {
                    at = bytes.size();
                    break;
                }
                at = static_cast<size_t>(static_cast<const char*>(cr) - bytes.data());
            }
            const char c = bytes[at++];
            if (EndOfData[matched_] == c)
                ++matched_;
            else
                matched_ = c == '\r' ? 1 : 0;
            if (matched_ == EndOfData.size()) {
                counts_.dataBytes += static_cast<long long>(at);
                ++counts_.messages;
                mode_ = Mode::Command;
                Send("250 2.0.0 Ok: queued\r\n");
                return bytes.substr(at);
            }
        }
        counts_.dataBytes += static_cast<long long>(at);
        return {};
    }

    bool Command(const std::string& line)
    {
        switch (mode_) {
        case Mode::AuthUser: mode_ = Mode::AuthPassword; return Send("334 UGFzc3dvcmQ6\r\n");
        case Mode::AuthPassword:
        case Mode::AuthPlain: mode_ = Mode::Command; return Send("235 2.7.0 Authentication successful\r\n");
        default: break;
        }
        std::string verb = line.substr(0, line.find(' '));
        for (char& c : verb)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (verb == "EHLO")
            return Send("250-sink.localhost\r\n250-AUTH LOGIN PLAIN\r\n250-8BITMIME\r\n250 PIPELINING\r\n");
        if (verb == "HELO")
            return Send("250 sink.localhost\r\n");
        if (verb == "AUTH")
            return Authenticate(line);
        if (verb == "DATA") {
            mode_ = Mode::Data;
            // The data starts at the beginning of a line: a "." line right
            // away ends an empty message.
            matched_ = 2;
            return Send("354 End data with <CR><LF>.<CR><LF>\r\n");
        }
        if (verb == "QUIT") {
            Send("221 2.0.0 Bye\r\n");
            return false;
        }
        return Send("250 2.0.0 Ok\r\n");
    }

    bool Authenticate(const std::string& line)
    {
        constexpr size_t VerbAndBlank = 5; // "AUTH "
        std::string rest = line.size() > VerbAndBlank ? line.substr(VerbAndBlank) : std::string();
        std::string mechanism = rest.substr(0, rest.find(' '));
        for (char& c : mechanism)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        const bool initialResponse = rest.find(' ') != std::string::npos;
        if (mechanism == "LOGIN") {
            mode_ = initialResponse ? Mode::AuthPassword : Mode::AuthUser;
            return Send(initialResponse ? "334 UGFzc3dvcmQ6\r\n" : "334 VXNlcm5hbWU6\r\n");
        }
        if (mechanism == "PLAIN") {
            if (initialResponse)
                return Send("235 2.7.0 Authentication successful\r\n");
            mode_ = Mode::AuthPlain;
            return Send("334 \r\n");
        }
        return Send("504 5.5.4 Unrecognized authentication type\r\n");
    }

    int socket_;
    SSL* tls_ = nullptr;
    Counts& counts_;
    Mode mode_ = Mode::Command;
    size_t matched_ = 0;
    std::string line_;
    std::string replies_; // gathered until the arrival is taken
};

int Listen(int port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("smtp_sink: cannot listen on 127.0.0.1");
        std::exit(1);
    }
    std::printf("PORT %d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    return listener;
}

void Report(const Counts& counts, const char* reportPath)
{
    char line[256];
    std::snprintf(line, sizeof line, "connections=%lld messages=%lld bytes=%lld data_bytes=%lld\n", counts.connections,
                  counts.messages, counts.bytes, counts.dataBytes);
    std::fputs(line, stdout);
    std::fflush(stdout);
    if (reportPath != nullptr) {
        if (FILE* file = std::fopen(reportPath, "w")) {
            std::fputs(line, file);
            std::fclose(file);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    const char* reportPath = nullptr;
    long long stopAfter = -1;
    SSL_CTX* tls = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (option == "--report" && i + 1 < argc) {
            reportPath = argv[++i];
        } else if (option == "--messages" && i + 1 < argc) {
            stopAfter = std::atoll(argv[++i]);
        } else if (option == "--tls" && i + 2 < argc) {
            tls = SSL_CTX_new(TLS_server_method());
            if (tls == nullptr || SSL_CTX_use_certificate_chain_file(tls, argv[i + 1]) != 1 ||
                SSL_CTX_use_PrivateKey_file(tls, argv[i + 2], SSL_FILETYPE_PEM) != 1) {
                ERR_print_errors_fp(stderr);
                return 1;
            }
            i += 2;
        } else if (option == "--save" && i + 1 < argc) {
            savedMessage = std::fopen(argv[++i], "wb");
            if (savedMessage == nullptr) {
                std::perror(argv[i]);
                return 1;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--port N] [--report FILE] [--messages N] [--tls CERT KEY] [--save FILE]\n",
                         argv[0]);
            return 2;
        }
    }

    struct sigaction action {};
    action.sa_handler = RequestStop; // no SA_RESTART: poll returns at once
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    const int listener = Listen(port);
    Counts counts;
    std::vector<std::unique_ptr<Session>> sessions;
    while (!stopRequested) {
        if (stopAfter >= 0 && counts.messages >= stopAfter && sessions.empty())
            break;
        std::vector<pollfd> entries{{listener, POLLIN, 0}};
        for (const auto& session : sessions)
            entries.push_back({session->Socket(), POLLIN, 0});
        if (::poll(entries.data(), entries.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            std::perror("smtp_sink: poll");
            return 1;
        }
        // Sessions first, by index, before the list changes.
        for (size_t i = entries.size() - 1; i >= 1; --i) {
            if (entries[i].revents != 0 && !sessions[i - 1]->Receive())
                sessions.erase(sessions.begin() + static_cast<std::ptrdiff_t>(i - 1));
        }
        if (entries[0].revents & POLLIN) {
            const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (socket >= 0) {
                ++counts.connections;
                auto session = std::make_unique<Session>(socket, counts, tls);
                if (session->Greet())
                    sessions.push_back(std::move(session));
            }
        }
    }
    ::close(listener);
    Report(counts, reportPath);
    return 0;
}
