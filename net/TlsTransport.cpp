#include "net/TlsTransport.h"

#include "net/Deadline.h"
#include "net/NetworkError.h"
#include "net/Socket.h"
#include "net/SocketApi.h"
#include "net/TlsError.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace sendolin {

namespace {

// What the library's I/O callbacks need: the socket and the stack to reach
// it, and the Windows Sockets number of a failure they met. They go through
// the stack (not through a socket BIO of the library's own) so that a send
// never raises SIGPIPE and every failure keeps its number, and they never
// block: the transport does all waiting itself, with poll and a deadline,
// while the socket stays blocking for the plain path.
struct SocketLink {
    SocketApi* stack;
    NativeSocket socket;
    NetError lastError = NetError::None;
};

int LinkWrite(BIO* bio, const char* data, int length)
{
    auto* link = static_cast<SocketLink*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const std::ptrdiff_t sent = link->stack->SockSend(link->socket, data, static_cast<size_t>(length), kMsgDontWait);
    if (sent >= 0)
        return static_cast<int>(sent);
    const NetError error = link->stack->LastSocketError();
    if (error == NetError::WouldBlock)
        BIO_set_retry_write(bio);
    else
        link->lastError = error;
    return -1;
}

int LinkRead(BIO* bio, char* buffer, int length)
{
    auto* link = static_cast<SocketLink*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const std::ptrdiff_t received =
        link->stack->SockRecv(link->socket, buffer, static_cast<size_t>(length), kMsgDontWait);
    if (received >= 0)
        return static_cast<int>(received);
    const NetError error = link->stack->LastSocketError();
    if (error == NetError::WouldBlock)
        BIO_set_retry_read(bio);
    else
        link->lastError = error;
    return -1;
}

long LinkControl(BIO*, int command, long, void*)
{
    // Nothing is buffered here, so a flush is done at once; every other
    // request is not supported.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int LinkCreate(BIO* bio)
{
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* LinkMethod()
{
    static const std::unique_ptr<BIO_METHOD, decltype(&BIO_meth_free)> method = [] {
        std::unique_ptr<BIO_METHOD, decltype(&BIO_meth_free)> made(
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "sendolin socket"), &BIO_meth_free);
        if (!made || BIO_meth_set_write(made.get(), LinkWrite) != 1 || BIO_meth_set_read(made.get(), LinkRead) != 1 ||
            BIO_meth_set_ctrl(made.get(), LinkControl) != 1 || BIO_meth_set_create(made.get(), LinkCreate) != 1)
            throw std::bad_alloc();
        return made;
    }();
    return method.get();
}

// The reason of the library's latest error; the error queue
// is emptied so that the next call starts clean.
std::string LibraryReason()
{
    const unsigned long code = ERR_peek_last_error();
    std::string reason;
    if (code != 0) {
        const char* text = ERR_reason_error_string(code);
        if (text != nullptr) {
            reason = text;
        } else {
            char buffer[256];
            ERR_error_string_n(code, buffer, sizeof buffer);
            reason = buffer;
        }
    }
    ERR_clear_error();
    return reason;
}

// The certificate check's verdict as the error the user reads.
TlsError CertificateError(long verdict, const std::string& serverName)
{
    switch (verdict) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT: return TlsError(TlsFailure::SelfSigned);
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE: return TlsError(TlsFailure::UntrustedIssuer);
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return TlsError(TlsFailure::WrongHost, serverName);
    case X509_V_ERR_CERT_HAS_EXPIRED: return TlsError(TlsFailure::Expired);
    case X509_V_ERR_CERT_NOT_YET_VALID: return TlsError(TlsFailure::NotYetValid);
    default: return TlsError(TlsFailure::BadCertificate, X509_verify_cert_error_string(verdict));
    }
}

struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

} // namespace

class TlsTransport::Session {
public:
    Session(Socket& socket, const TlsSettings& settings)
        : socket_(socket),
          link_{&Sockets(), socket.Handle()},
          serverName_(settings.ServerName)
    {
        if (serverName_.empty())
            throw std::invalid_argument("TLS needs the server name to check the certificate against");
        ERR_clear_error();
        context_.reset(SSL_CTX_new(TLS_client_method()));
        if (!context_)
            throw TlsError(TlsFailure::Handshake, LibraryReason());
        SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION);
        SSL_CTX_set_options(context_.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
        // Partial writes let one send hand over what fits and return, like a
        // socket; the buffer may move between the retries of one send.
        SSL_CTX_set_mode(context_.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
        if (settings.CAFile.empty()) {
            SSL_CTX_set_default_verify_paths(context_.get());
        } else if (SSL_CTX_load_verify_locations(context_.get(), settings.CAFile.c_str(), nullptr) != 1) {
            ERR_clear_error();
            throw TlsError(TlsFailure::CAFile, settings.CAFile);
        }

        ssl_.reset(SSL_new(context_.get()));
        BIO* bio = BIO_new(LinkMethod());
        if (!ssl_ || bio == nullptr) {
            BIO_free(bio);
            throw TlsError(TlsFailure::Handshake, LibraryReason());
        }
        BIO_set_data(bio, &link_);
        SSL_set_bio(ssl_.get(), bio, bio);
        ExpectServer();
    }

    ~Session() { ERR_clear_error(); }

    void Handshake(TimeLimit limit)
    {
        const Deadline deadline = Deadline::After(limit);
        for (;;) {
            Clear();
            const int result = SSL_connect(ssl_.get());
            if (result == 1) {
                established_ = true;
                return;
            }
            const int error = SSL_get_error(ssl_.get(), result);
            if (IsWant(error)) {
                if (!Wait(error, deadline))
                    throw NetworkError(NetError::TimedOut);
                continue;
            }
            RaiseHandshakeFailure(error);
        }
    }

    std::ptrdiff_t Send(const char* data, size_t length, TimeLimit limit)
    {
        if (length == 0)
            return 0;
        const Deadline deadline = Deadline::After(limit);
        const int count = static_cast<int>(std::min<size_t>(length, INT_MAX));
        for (;;) {
            Clear();
            const int written = SSL_write(ssl_.get(), data, count);
            if (written > 0)
                return written;
            const int error = SSL_get_error(ssl_.get(), written);
            if (!IsWant(error))
                return Report(Capture(error));
            if (!Wait(error, deadline)) {
                lastError_ = NetError::TimedOut;
                return kSocketError;
            }
        }
    }

    std::ptrdiff_t Receive(char* buffer, size_t length)
    {
        if (held_) {
            const Outcome outcome = *held_;
            held_.reset();
            return Report(outcome);
        }
        const int count = static_cast<int>(std::min<size_t>(length, INT_MAX));
        const Deadline unlimited = Deadline::After(std::nullopt);
        for (;;) {
            Clear();
            const int read = SSL_read(ssl_.get(), buffer, count);
            if (read > 0)
                return read;
            const int error = SSL_get_error(ssl_.get(), read);
            if (!IsWant(error))
                return Report(Capture(error));
            Wait(error, unlimited);
        }
    }

    bool WaitReadable(TimeLimit limit)
    {
        if (held_ || SSL_pending(ssl_.get()) > 0)
            return true;
        // A readable socket may carry only part of a record, or a record
        // with no data for the application (a session ticket, say); peeking
        // decrypts whatever has come and tells whether data is there.
        const Deadline deadline = Deadline::After(limit);
        for (;;) {
            Clear();
            char byte;
            const int peeked = SSL_peek(ssl_.get(), &byte, 1);
            if (peeked > 0)
                return true;
            const int error = SSL_get_error(ssl_.get(), peeked);
            if (!IsWant(error)) {
                // The close or failure is Receive's to report.
                held_ = Capture(error);
                return true;
            }
            if (!Wait(error, deadline))
                return false;
        }
    }

    void Close() noexcept
    {
        if (established_ && !broken_) {
            Clear();
            SSL_shutdown(ssl_.get());
        }
        ERR_clear_error();
    }

    NetError LastError() const { return lastError_; }
    std::string ProtocolVersion() const { return SSL_get_version(ssl_.get()); }

    std::string PeerSubject() const
    {
        const std::unique_ptr<X509, CertificateFree> certificate(SSL_get1_peer_certificate(ssl_.get()));
        if (!certificate)
            return {};
        const std::unique_ptr<BIO, BioFree> text(BIO_new(BIO_s_mem()));
        // RFC 4514's order and escaping, with UTF-8 left as it is.
        if (!text || X509_NAME_print_ex(text.get(), X509_get_subject_name(certificate.get()), 0,
                                        XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
            return {};
        char* bytes = nullptr;
        const long length = BIO_get_mem_data(text.get(), &bytes);
        return length > 0 ? std::string(bytes, static_cast<size_t>(length)) : std::string();
    }

private:
    // How a call that did not succeed ended.
    struct Outcome {
        int sslError;
        NetError socketError;
        std::string reason;
    };

    static bool IsWant(int error) { return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE; }

    void Clear()
    {
        ERR_clear_error();
        link_.lastError = NetError::None;
    }

    // The certificate must match the name the user configured (RFC 6125);
    // an address is matched as an address, and only names go out as SNI.
    void ExpectServer()
    {
        X509_VERIFY_PARAM* parameters = SSL_get0_param(ssl_.get());
        const std::string literal = SocketApi::IPv6Literal(serverName_);
        bool ok;
        if (SocketApi::IsDottedAddress(serverName_)) {
            // The canonical form: "010.1.2.3" means 10.1.2.3 here as well.
            const std::string ip = SocketApi::AddressToText(SocketApi::TextToAddress(serverName_));
            ok = X509_VERIFY_PARAM_set1_ip_asc(parameters, ip.c_str()) == 1;
        } else if (!literal.empty()) {
            ok = X509_VERIFY_PARAM_set1_ip_asc(parameters, literal.c_str()) == 1;
        } else {
            // A fully qualified name may end in a dot; SNI carries it without
            // one (RFC 6066, section 3), and certificates name it so too.
            std::string name = serverName_;
            if (name.size() > 1 && name.back() == '.')
                name.pop_back();
            X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            ok =
                SSL_set_tlsext_host_name(ssl_.get(), name.c_str()) == 1 && SSL_set1_host(ssl_.get(), name.c_str()) == 1;
        }
        if (!ok)
            throw TlsError(TlsFailure::Handshake, LibraryReason());
    }

    bool Wait(int error, const Deadline& deadline)
    {
        return error == SSL_ERROR_WANT_READ ? socket_.WaitReadable(deadline.Remaining())
                                            : socket_.WaitWritable(deadline.Remaining());
    }

    Outcome Capture(int error)
    {
        Outcome outcome{error, link_.lastError, {}};
        if (error == SSL_ERROR_SSL || error == SSL_ERROR_SYSCALL) {
            broken_ = true;
            outcome.reason = LibraryReason();
        }
        return outcome;
    }

    // The transport's answer for an outcome: 0 for the server's close, −1
    // for a socket failure; a failure of the encryption raises.
    std::ptrdiff_t Report(const Outcome& outcome)
    {
        if (outcome.socketError != NetError::None) {
            lastError_ = outcome.socketError;
            return kSocketError;
        }
        if (outcome.sslError == SSL_ERROR_ZERO_RETURN ||
            (outcome.sslError == SSL_ERROR_SYSCALL && outcome.reason.empty()))
            return 0;
        throw TlsError(TlsFailure::Broken,
                       outcome.reason.empty() ? "SSL_ERROR " + std::to_string(outcome.sslError) : outcome.reason);
    }

    [[noreturn]] void RaiseHandshakeFailure(int error)
    {
        broken_ = true;
        const long verdict = SSL_get_verify_result(ssl_.get());
        if (verdict != X509_V_OK) {
            ERR_clear_error();
            throw CertificateError(verdict, serverName_);
        }
        if (link_.lastError != NetError::None) {
            ERR_clear_error();
            throw NetworkError(link_.lastError);
        }
        std::string reason = LibraryReason();
        if (reason.empty())
            reason = error == SSL_ERROR_ZERO_RETURN || error == SSL_ERROR_SYSCALL
                         ? std::string("Der Server hat die Verbindung während des Aufbaus getrennt.")
                         : "SSL_ERROR " + std::to_string(error);
        throw TlsError(TlsFailure::Handshake, reason);
    }

    Socket& socket_;
    SocketLink link_;
    std::string serverName_;
    std::unique_ptr<SSL_CTX, ContextFree> context_;
    std::unique_ptr<SSL, SslFree> ssl_;
    std::optional<Outcome> held_;
    bool established_ = false;
    bool broken_ = false;
    NetError lastError_ = NetError::None;
};

TlsTransport::TlsTransport(Socket& socket, const TlsSettings& settings, TimeLimit limit)
    : session_(std::make_unique<Session>(socket, settings))
{
    session_->Handshake(limit);
}

TlsTransport::~TlsTransport() = default;

std::ptrdiff_t TlsTransport::Send(const char* data, size_t length, TimeLimit limit)
{
    return session_->Send(data, length, limit);
}

std::ptrdiff_t TlsTransport::Receive(char* buffer, size_t length)
{
    return session_->Receive(buffer, length);
}

bool TlsTransport::WaitReadable(TimeLimit limit)
{
    return session_->WaitReadable(limit);
}

void TlsTransport::Close() noexcept
{
    session_->Close();
}

NetError TlsTransport::LastError() const
{
    return session_->LastError();
}

std::string TlsTransport::ProtocolVersion() const
{
    return session_->ProtocolVersion();
}

std::string TlsTransport::PeerSubject() const
{
    return session_->PeerSubject();
}

} // namespace sendolin

// The module's entry point (net/TlsModule.cpp), by a name that is not mangled.
extern "C" void SendolinStartTls(std::unique_ptr<sendolin::Transport>& transport, sendolin::Socket& socket,
                                 const sendolin::TlsSettings& settings, sendolin::TimeLimit limit)
{
    transport = std::make_unique<sendolin::TlsTransport>(socket, settings, limit);
}
