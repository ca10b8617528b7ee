// How the SMTP dialogue is protected.
#pragma once

namespace sendolin {

enum class TlsMode {
    // Plain text throughout, as the user chose.
    None,
    // STARTTLS when the server's EHLO reply offers it, otherwise plain text;
    // but a login is never sent in plain text to a server other than this
    // computer (SecurityPolicyError before anything of the delivery is
    // sent).
    StartTlsIfOffered,
    // STARTTLS, or no delivery: a server that does not offer it or refuses
    // it ends the session with SecurityPolicyError before AUTH or MAIL.
    StartTlsRequired,
    // TLS from the first byte (the submission port 465).
    Implicit,
};

} // namespace sendolin
