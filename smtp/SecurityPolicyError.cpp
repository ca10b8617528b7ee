#include "smtp/SecurityPolicyError.h"

#include "platform/CodePage.h"

namespace sendolin {

namespace {

// The German texts, written as UTF-8: why there is no encryption, then what
// is not done without it and what the user can do.
std::string MessageOf(SecurityFailure failure, std::string_view refusal)
{
    std::string message;
    if (refusal.empty()) {
        message = platform::AnsiFromUtf8("Der Server bietet keine Verschlüsselung (STARTTLS) an");
    } else {
        // The reply line is ANSI already and must not pass the conversion.
        message = platform::AnsiFromUtf8("Der Server hat die Verschlüsselung (STARTTLS) abgelehnt (");
        message.append(refusal).append(")");
    }
    switch (failure) {
    case SecurityFailure::EncryptionRequired:
        message += platform::AnsiFromUtf8(
            "; die Mail wird nicht unverschlüsselt gesendet. Schalten Sie die Verschlüsselung auf dem Server ein "
            "oder wählen Sie im Setup-Dialog unter „Verschlüsselung“ eine andere Einstellung als "
            "„STARTTLS erforderlich“.");
        break;
    case SecurityFailure::PasswordUnprotected:
        message += platform::AnsiFromUtf8(
            "; das Passwort wird nicht unverschlüsselt gesendet. Schalten Sie die Verschlüsselung auf dem Server "
            "ein oder wählen Sie im Setup-Dialog unter „Verschlüsselung“ die Einstellung „Keine“.");
        break;
    }
    return message;
}

} // namespace

SecurityPolicyError::SecurityPolicyError(SecurityFailure failure, std::string_view refusal)
    : Error(MessageOf(failure, refusal)), failure_(failure), refusal_(refusal)
{
}

} // namespace sendolin
