// The error of the SMTP session's security rules: the server does not give
// the encryption that the setting asks for, or a login would send the
// password readable to anyone on the way. The message says in German what
// happened and names the ways out.
#pragma once

#include "platform/Error.h"

#include <string>
#include <string_view>

namespace sendolin {

enum class SecurityFailure {
    EncryptionRequired,  // "STARTTLS erforderlich", and the server gives no TLS
    PasswordUnprotected, // a login without TLS to a server that is not this computer
};

class SecurityPolicyError : public Error {
public:
    // refusal: the server's reply line when it answered STARTTLS with
    // anything but 220; empty when it did not offer STARTTLS at all. It goes
    // into the message as ShownText shows it.
    explicit SecurityPolicyError(SecurityFailure failure, std::string_view refusal = {});

    SecurityFailure Failure() const noexcept { return failure_; }
    const std::string& Refusal() const noexcept { return refusal_; }

private:
    SecurityFailure failure_;
    std::string refusal_;
};

} // namespace sendolin
