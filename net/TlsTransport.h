// The TLS client transport (RFC 8446, RFC 5246): it encrypts what the
// connection sends and decrypts what it receives over the connected socket,
// after a handshake that verifies the server's certificate. The library
// behind it stays in the source file, which is built into the module
// libsendolin-tls.so; the program reaches it through StartTlsTransport
// (net/TlsModule.h) and loads OpenSSL only when a connection uses TLS.
#pragma once

#include "net/Transport.h"

#include <memory>
#include <string>

namespace sendolin {

class Socket;

struct TlsSettings {
    // The server name as the user configured it, not the address it
    // resolved to: it is sent for name-based hosting (SNI, RFC 6066) and the
    // certificate must be issued for it. An IP address, dotted or IPv6 (also
    // in brackets), is checked against the certificate's IP entries and is
    // not sent as SNI.
    std::string ServerName;
    // A PEM file of trusted certificate authorities; when set, only these
    // are trusted. Empty: the system's trust store.
    std::string CAFile;
};

class TlsTransport : public Transport {
public:
    // Runs the client handshake over the socket, which must be connected,
    // within the time limit (none: no limit), TLS 1.2 at
    // least. Raises TlsError when the certificate is not to be trusted
    // or the handshake fails, NetworkError TimedOut when the time runs out
    // and NetworkError when the socket fails. The socket stays open
    // either way; the caller closes it.
    TlsTransport(Socket& socket, const TlsSettings& settings, TimeLimit limit);
    ~TlsTransport() override;
    TlsTransport(const TlsTransport&) = delete;
    TlsTransport& operator=(const TlsTransport&) = delete;

    // At most one record's worth of bytes per call; waits for room within
    // the timeout as the plain transport does. A failure of the encryption
    // itself raises TlsError.
    std::ptrdiff_t Send(const char* data, size_t length, TimeLimit limit) override;
    // Decrypted bytes; 0 when the server has closed, with or without saying
    // so first (SMTP has its own end of dialogue, so a close without TLS's
    // goodbye truncates nothing that the client relies on).
    std::ptrdiff_t Receive(char* buffer, size_t length) override;
    // True as soon as decrypted bytes are there, also when they arrived in
    // a record read before and the socket itself has nothing more.
    bool WaitReadable(TimeLimit limit) override;
    // Sends TLS's goodbye (close_notify) if the session is intact and the
    // socket has room for it; never waits and never raises.
    void Close() noexcept override;
    NetError LastError() const override;
    bool Encrypted() const override { return true; }
    std::string ProtocolVersion() const override;
    std::string PeerSubject() const override;

private:
    class Session;
    std::unique_ptr<Session> session_;
};

} // namespace sendolin
