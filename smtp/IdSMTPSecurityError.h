// The error of the SMTP session's security rules: the server does not give
// the encryption that the setting asks for, or a login would send the
// password readable to anyone on the way. The message says in German what
// happened and names the ways out.
#pragma once

#include "mail/IdException.h"

#include <string>
#include <string_view>

namespace sendolin {

enum TSmtpSecurityFailure {
    sfEncryptionRequired,   // "STARTTLS erforderlich", and the server gives no TLS
    sfPasswordUnprotected,  // a login without TLS to a server that is not this computer
};

class EIdSMTPSecurityError : public EIdException {
public:
    // refusal: the server's reply line when it answered STARTTLS with
    // anything but 220; empty when it did not offer STARTTLS at all. It is
    // ANSI text and goes into the message as it stands.
    explicit EIdSMTPSecurityError(TSmtpSecurityFailure failure, std::string_view refusal = {});

    TSmtpSecurityFailure Failure() const noexcept { return failure_; }
    const std::string& Refusal() const noexcept { return refusal_; }

private:
    TSmtpSecurityFailure failure_;
    std::string refusal_;
};

} // namespace sendolin
