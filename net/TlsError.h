// The error of the TLS layer: a certificate that is not to be trusted, a
// handshake that fails, or an encrypted connection that breaks. The message
// says in German what was wrong; Failure() tells it to code.
#pragma once

#include "platform/Error.h"

#include <string_view>

namespace sendolin {

enum class TlsFailure {
    UntrustedIssuer, // the chain leads to no trusted certificate authority
    SelfSigned,      // the server's certificate signs itself
    WrongHost,       // the certificate is for another name (detail: the expected one)
    Expired,         // the certificate is past its end date
    NotYetValid,     // the certificate's start date lies ahead
    BadCertificate,  // any other certificate fault (detail: the library's text)
    CAFile,          // the configured CA file cannot be read (detail: its name)
    Handshake,       // the handshake failed otherwise (detail: the library's reason)
    Broken,          // the established encryption failed (detail: the library's reason)
};

class TlsError : public Error {
public:
    // The detail is inserted into the message where the failure
    // has one; the others ignore it.
    explicit TlsError(TlsFailure failure, std::string_view detail = {});

    TlsFailure Failure() const noexcept { return failure_; }

private:
    TlsFailure failure_;
};

} // namespace sendolin
