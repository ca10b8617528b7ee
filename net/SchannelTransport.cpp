// TlsTransport through Schannel, the TLS of Windows (SSPI). The program
// checks the server's certificate itself (manual validation,
// platform/ServerCertificate.h), so that a CA file can stand in for the
// system's trust store and no certificate passes unchecked where Schannel
// would not check on its own.
#include "net/TlsTransport.h"

#include "net/Deadline.h"
#include "net/NetworkError.h"
#include "net/Socket.h"
#include "net/SocketApi.h"
#include "net/TlsError.h"
#include "platform/ServerCertificate.h"
#include "platform/WideText.h"

#define SECURITY_WIN32
#include <windows.h>

#include <schannel.h>
#include <security.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace sendolin {

namespace {

constexpr DWORD kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                  ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                  ISC_REQ_MANUAL_CRED_VALIDATION;

// The largest TLS record with its header and trailer (RFC 8446, section 5.2).
constexpr size_t kMaxRecord = 16384 + 2048;

std::string StatusText(SECURITY_STATUS status)
{
    return platform::SystemMessage(static_cast<unsigned long>(status));
}

struct CertificateFree {
    void operator()(const CERT_CONTEXT* certificate) const { ::CertFreeCertificateContext(certificate); }
};
using Certificate = std::unique_ptr<const CERT_CONTEXT, CertificateFree>;

// The certificate check's verdict as the error the user reads.
[[noreturn]] void RaiseCertificateError(const platform::CertificateVerdict& verdict, const std::string& serverName)
{
    using Fault = platform::CertificateFault;
    switch (verdict.fault) {
    case Fault::UntrustedIssuer: throw TlsError(TlsFailure::UntrustedIssuer);
    case Fault::SelfSigned: throw TlsError(TlsFailure::SelfSigned);
    case Fault::WrongHost: throw TlsError(TlsFailure::WrongHost, serverName);
    case Fault::Expired: throw TlsError(TlsFailure::Expired);
    case Fault::NotYetValid: throw TlsError(TlsFailure::NotYetValid);
    case Fault::CAFile: throw TlsError(TlsFailure::CAFile, verdict.detail);
    default: throw TlsError(TlsFailure::BadCertificate, verdict.detail);
    }
}

} // namespace

class TlsTransport::Session {
public:
    Session(Socket& socket, const TlsSettings& settings)
        : socket_(socket),
          serverName_(settings.ServerName),
          caFile_(settings.CAFile)
    {
        if (serverName_.empty())
            throw std::invalid_argument("TLS needs the server name to check the certificate against");
        SCHANNEL_CRED credentials{};
        credentials.dwVersion = SCHANNEL_CRED_VERSION;
        // The system's protocols (TLS 1.3 where it has it); fewer than TLS
        // 1.2 are refused after the handshake. The program checks the
        // certificate itself.
        credentials.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
        TimeStamp expiry{};
        const SECURITY_STATUS status =
            ::AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
                                        &credentials, nullptr, nullptr, &credentials_, &expiry);
        if (status != SEC_E_OK)
            throw TlsError(TlsFailure::Handshake, StatusText(status));
        haveCredentials_ = true;
    }

    ~Session()
    {
        if (haveContext_)
            ::DeleteSecurityContext(&context_);
        if (haveCredentials_)
            ::FreeCredentialsHandle(&credentials_);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void Handshake(TimeLimit limit)
    {
        const Deadline deadline = Deadline::After(limit);
        // An address is no name for SNI (RFC 6066, section 3).
        const bool isAddress = SocketApi::IsDottedAddress(serverName_) || !SocketApi::IPv6Literal(serverName_).empty();
        std::wstring target = platform::Widen(serverName_);
        if (target.size() > 1 && target.back() == L'.')
            target.pop_back();
        for (bool first = true;; first = false) {
            SecBuffer inBuffers[2] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_TOKEN, incoming_.data()},
                                      {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc in{SECBUFFER_VERSION, 2, inBuffers};
            SecBuffer outBuffers[1] = {{0, SECBUFFER_TOKEN, nullptr}};
            SecBufferDesc out{SECBUFFER_VERSION, 1, outBuffers};
            unsigned long attributes = 0;
            const SECURITY_STATUS status =
                ::InitializeSecurityContextW(&credentials_, first ? nullptr : &context_,
                                             isAddress ? nullptr : target.data(), kContextRequest, 0, 0,
                                             first ? nullptr : &in, 0, first ? &context_ : nullptr, &out, &attributes,
                                             nullptr);
            if (first && (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK))
                haveContext_ = true;
            if (outBuffers[0].pvBuffer != nullptr) {
                const std::string token(static_cast<const char*>(outBuffers[0].pvBuffer), outBuffers[0].cbBuffer);
                ::FreeContextBuffer(outBuffers[0].pvBuffer);
                if (!SendAll(token, deadline))
                    throw NetworkError(lastError_);
            }
            if (status == SEC_E_INCOMPLETE_MESSAGE) {
                ReadMore(deadline);
                continue;
            }
            if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED)
                throw TlsError(TlsFailure::Handshake, StatusText(status));
            KeepExtra(first ? nullptr : &inBuffers[1]);
            if (status == SEC_E_OK)
                break;
            if (incoming_.empty())
                ReadMore(deadline);
        }
        CheckProtocol();
        const CERT_CONTEXT* server = nullptr;
        if (::QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &server) != SEC_E_OK ||
            server == nullptr)
            throw TlsError(TlsFailure::BadCertificate, "Der Server hat kein Zertifikat gesendet.");
        const Certificate owner(server);
        peerSubject_ = SubjectOf(server);
        broken_ = true; // until the certificate passes
        const platform::CertificateVerdict verdict = platform::CheckServerCertificate(server, serverName_, caFile_);
        if (verdict.fault != platform::CertificateFault::None)
            RaiseCertificateError(verdict, serverName_);
        broken_ = false;
        if (::QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK)
            throw TlsError(TlsFailure::Handshake, "SECPKG_ATTR_STREAM_SIZES");
        established_ = true;
    }

    std::ptrdiff_t Send(const char* data, size_t length, TimeLimit limit)
    {
        if (length == 0)
            return 0;
        const Deadline deadline = Deadline::After(limit);
        const size_t count = std::min<size_t>(length, sizes_.cbMaximumMessage);
        std::string record(sizes_.cbHeader + count + sizes_.cbTrailer, '\0');
        std::copy(data, data + count, record.begin() + sizes_.cbHeader);
        SecBuffer buffers[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                                {static_cast<unsigned long>(count), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
                                {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + count},
                                {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc message{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = ::EncryptMessage(&context_, 0, &message, 0);
        if (status != SEC_E_OK) {
            broken_ = true;
            throw TlsError(TlsFailure::Broken, StatusText(status));
        }
        record.resize(buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
        // A record goes out whole or the session cannot go on.
        if (!SendAll(record, deadline)) {
            broken_ = true;
            return kSocketError;
        }
        return static_cast<std::ptrdiff_t>(count);
    }

    std::ptrdiff_t Receive(char* buffer, size_t length)
    {
        const Deadline unlimited = Deadline::After(std::nullopt);
        while (plain_.empty() && !ended_) {
            if (Decrypt())
                continue;
            if (ended_)
                break;
            if (!ReadSome(unlimited))
                break;
        }
        if (!plain_.empty()) {
            const size_t count = std::min(length, plain_.size());
            std::copy_n(plain_.begin(), count, buffer);
            plain_.erase(0, count);
            return static_cast<std::ptrdiff_t>(count);
        }
        if (socketFailure_) {
            lastError_ = *socketFailure_;
            socketFailure_.reset();
            return kSocketError;
        }
        return 0;
    }

    bool WaitReadable(TimeLimit limit)
    {
        const Deadline deadline = Deadline::After(limit);
        for (;;) {
            if (!plain_.empty() || ended_ || socketFailure_)
                return true;
            if (Decrypt())
                continue;
            if (ended_)
                return true;
            if (!socket_.WaitReadable(deadline.Remaining()))
                return false;
            if (!ReadSome(deadline))
                return true;
        }
    }

    void Close() noexcept
    {
        if (!established_ || broken_)
            return;
        // TLS's goodbye (close_notify): the context says it, and the token
        // goes out if the socket has room at once.
        DWORD type = SCHANNEL_SHUTDOWN;
        SecBuffer control[1] = {{sizeof type, SECBUFFER_TOKEN, &type}};
        SecBufferDesc controlDesc{SECBUFFER_VERSION, 1, control};
        if (::ApplyControlToken(&context_, &controlDesc) != SEC_E_OK)
            return;
        SecBuffer outBuffers[1] = {{0, SECBUFFER_TOKEN, nullptr}};
        SecBufferDesc out{SECBUFFER_VERSION, 1, outBuffers};
        unsigned long attributes = 0;
        // Any success carries the token: wine's Schannel, for one, answers
        // SEC_I_CONTEXT_EXPIRED here rather than SEC_E_OK.
        if (!FAILED(::InitializeSecurityContextW(&credentials_, &context_, nullptr, kContextRequest, 0, 0, nullptr, 0,
                                                 nullptr, &out, &attributes, nullptr)) &&
            outBuffers[0].pvBuffer != nullptr)
            Sockets().SockSend(socket_.Handle(), static_cast<const char*>(outBuffers[0].pvBuffer),
                               outBuffers[0].cbBuffer, kMsgDontWait);
        if (outBuffers[0].pvBuffer != nullptr)
            ::FreeContextBuffer(outBuffers[0].pvBuffer);
    }

    NetError LastError() const { return lastError_; }
    const std::string& ProtocolVersion() const { return protocolVersion_; }
    const std::string& PeerSubject() const { return peerSubject_; }

private:
    // The subject in RFC 4514's order and spelling, as OpenSSL's half
    // writes it: the last relative name first, separated by commas.
    static std::string SubjectOf(const CERT_CONTEXT* certificate)
    {
        CERT_NAME_BLOB* subject = &certificate->pCertInfo->Subject;
        constexpr DWORD kStyle = CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG | CERT_NAME_STR_NO_PLUS_FLAG;
        const DWORD size = ::CertNameToStrW(X509_ASN_ENCODING, subject, kStyle, nullptr, 0);
        if (size <= 1)
            return {};
        std::wstring text(size, L'\0');
        ::CertNameToStrW(X509_ASN_ENCODING, subject, kStyle, text.data(), size);
        text.resize(size - 1);
        // The system separates with ", "; RFC 4514 with "," alone.
        for (size_t at = text.find(L", "); at != std::wstring::npos; at = text.find(L", ", at + 1))
            text.erase(at + 1, 1);
        return platform::Narrow(text);
    }

    void CheckProtocol()
    {
        SecPkgContext_ConnectionInfo info{};
        if (::QueryContextAttributesW(&context_, SECPKG_ATTR_CONNECTION_INFO, &info) != SEC_E_OK)
            throw TlsError(TlsFailure::Handshake, "SECPKG_ATTR_CONNECTION_INFO");
        constexpr DWORD kOlderThanTls12 = SP_PROT_SSL2 | SP_PROT_SSL3 | SP_PROT_TLS1_0 | SP_PROT_TLS1_1;
        if ((info.dwProtocol & kOlderThanTls12) != 0)
            throw TlsError(TlsFailure::Handshake, "Der Server beherrscht TLS 1.2 nicht.");
        // Nothing older passes, so what is not 1.2 is a newer version.
        protocolVersion_ = (info.dwProtocol & SP_PROT_TLS1_2) != 0 ? "TLSv1.2" : "TLSv1.3";
    }

    // Keeps the bytes that the last call did not take (SECBUFFER_EXTRA
    // counts them from the end of the input), or none.
    void KeepExtra(const SecBuffer* extra)
    {
        if (extra != nullptr && extra->BufferType == SECBUFFER_EXTRA && extra->cbBuffer > 0)
            incoming_.erase(0, incoming_.size() - extra->cbBuffer);
        else
            incoming_.clear();
    }

    // Sends every byte within the deadline; false with lastError_ when the
    // socket fails or the time runs out.
    bool SendAll(std::string_view bytes, const Deadline& deadline)
    {
        SocketApi& stack = Sockets();
        while (!bytes.empty()) {
            const std::ptrdiff_t sent = stack.SockSend(socket_.Handle(), bytes.data(), bytes.size(), kMsgDontWait);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<size_t>(sent));
                continue;
            }
            const NetError error = stack.LastSocketError();
            if (sent == 0 || error != NetError::WouldBlock) {
                lastError_ = sent == 0 ? NetError::ConnectionReset : error;
                return false;
            }
            if (!socket_.WaitWritable(deadline.Remaining())) {
                lastError_ = NetError::TimedOut;
                return false;
            }
        }
        return true;
    }

    // Reads what the socket has (waiting within the deadline for the
    // first byte): NetworkError when the socket fails, times out or the
    // server closes during the handshake.
    void ReadMore(const Deadline& deadline)
    {
        if (!socket_.WaitReadable(deadline.Remaining()))
            throw NetworkError(NetError::TimedOut);
        if (!ReadSome(deadline)) {
            if (socketFailure_)
                throw NetworkError(*socketFailure_);
            throw TlsError(TlsFailure::Handshake, "Der Server hat die Verbindung während des Aufbaus getrennt.");
        }
    }

    // Appends what the socket has to the encrypted bytes; false when the
    // server closed (ended_) or the socket failed (socketFailure_).
    bool ReadSome(const Deadline& deadline)
    {
        char buffer[kMaxRecord];
        SocketApi& stack = Sockets();
        for (;;) {
            const std::ptrdiff_t received = stack.SockRecv(socket_.Handle(), buffer, sizeof buffer, kMsgDontWait);
            if (received > 0) {
                incoming_.append(buffer, static_cast<size_t>(received));
                return true;
            }
            if (received == 0) {
                ended_ = true;
                return false;
            }
            const NetError error = stack.LastSocketError();
            if (error != NetError::WouldBlock) {
                socketFailure_ = error;
                return false;
            }
            if (!socket_.WaitReadable(deadline.Remaining()))
                return true;
        }
    }

    // Decrypts one record from the bytes read; true when it made progress.
    bool Decrypt()
    {
        if (incoming_.empty())
            return false;
        SecBuffer buffers[4] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA, incoming_.data()},
                                {0, SECBUFFER_EMPTY, nullptr},
                                {0, SECBUFFER_EMPTY, nullptr},
                                {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc message{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = ::DecryptMessage(&context_, &message, 0, nullptr);
        if (status == SEC_E_INCOMPLETE_MESSAGE)
            return false;
        if (status == SEC_I_CONTEXT_EXPIRED) {
            // The server's goodbye: the data ends here.
            ended_ = true;
            incoming_.clear();
            return false;
        }
        if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE) {
            broken_ = true;
            throw TlsError(TlsFailure::Broken, StatusText(status));
        }
        const SecBuffer* extra = nullptr;
        for (const SecBuffer& buffer : buffers) {
            if (buffer.BufferType == SECBUFFER_DATA && buffer.pvBuffer != nullptr)
                plain_.append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
            if (buffer.BufferType == SECBUFFER_EXTRA)
                extra = &buffer;
        }
        KeepExtra(extra);
        if (status == SEC_I_RENEGOTIATE)
            Renegotiate();
        return true;
    }

    // A handshake message after the handshake (a TLS 1.3 session ticket or
    // key update) goes back to the context, which may answer it.
    void Renegotiate()
    {
        SecBuffer inBuffers[2] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_TOKEN, incoming_.data()},
                                  {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc in{SECBUFFER_VERSION, 2, inBuffers};
        SecBuffer outBuffers[1] = {{0, SECBUFFER_TOKEN, nullptr}};
        SecBufferDesc out{SECBUFFER_VERSION, 1, outBuffers};
        unsigned long attributes = 0;
        const SECURITY_STATUS status = ::InitializeSecurityContextW(&credentials_, &context_, nullptr, kContextRequest,
                                                                    0, 0, &in, 0, nullptr, &out, &attributes, nullptr);
        if (outBuffers[0].pvBuffer != nullptr) {
            const std::string token(static_cast<const char*>(outBuffers[0].pvBuffer), outBuffers[0].cbBuffer);
            ::FreeContextBuffer(outBuffers[0].pvBuffer);
            SendAll(token, Deadline::After(std::nullopt));
        }
        if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED && status != SEC_E_INCOMPLETE_MESSAGE) {
            broken_ = true;
            throw TlsError(TlsFailure::Broken, StatusText(status));
        }
        KeepExtra(&inBuffers[1]);
    }

    Socket& socket_;
    std::string serverName_;
    std::string caFile_;
    CredHandle credentials_{};
    CtxtHandle context_{};
    bool haveCredentials_ = false;
    bool haveContext_ = false;
    SecPkgContext_StreamSizes sizes_{};
    std::string incoming_; // encrypted bytes not yet decrypted
    std::string plain_;    // decrypted bytes not yet received
    std::optional<NetError> socketFailure_;
    bool ended_ = false;
    bool established_ = false;
    bool broken_ = false;
    NetError lastError_ = NetError::None;
    std::string protocolVersion_;
    std::string peerSubject_;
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

// The entry point that net/TlsModule.cpp looks up; the program exports it
// (platform/LoadableModuleWindows.cpp).
extern "C" __declspec(dllexport) void SendolinStartTls(std::unique_ptr<sendolin::Transport>& transport,
                                                       sendolin::Socket& socket, const sendolin::TlsSettings& settings,
                                                       sendolin::TimeLimit limit)
{
    transport = std::make_unique<sendolin::TlsTransport>(socket, settings, limit);
}
