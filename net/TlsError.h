// The error of the TLS layer: a certificate that is not to be trusted, a
// handshake that fails, or an encrypted connection that breaks. The message
// says in German what was wrong; Failure() tells it to code.
#pragma once

#include "platform/Error.h"

#include <string_view>

namespace sendolin {

enum TlsFailure {
    tfUntrustedIssuer,  // the chain leads to no trusted certificate authority
    tfSelfSigned,       // the server's certificate signs itself
    tfWrongHost,        // the certificate is for another name (detail: the expected one)
    tfExpired,          // the certificate is past its end date
    tfNotYetValid,      // the certificate's start date lies ahead
    tfBadCertificate,   // any other certificate fault (detail: the library's text)
    tfCAFile,           // the configured CA file cannot be read (detail: its name)
    tfHandshake,        // the handshake failed otherwise (detail: the library's reason)
    tfBroken,           // the established encryption failed (detail: the library's reason)
};

class TlsError : public Error {
public:
    // The detail is ANSI text inserted into the message where the failure
    // has one; the others ignore it.
    explicit TlsError(TlsFailure failure, std::string_view detail = {});

    TlsFailure Failure() const noexcept { return failure_; }

private:
    TlsFailure failure_;
};

} // namespace sendolin
