#include "smtp/SecurityPolicyError.h"

#include "platform/ShownText.h"

namespace sendolin {

namespace {

// The German texts: why there is no encryption, then what
// is not done without it and what the user can do.
std::string MessageOf(SecurityFailure failure, std::string_view refusal)
{
    std::string message;
    if (refusal.empty()) {
        message = "Der Server bietet keine Verschlüsselung (STARTTLS) an";
    } else {
        message = "Der Server hat die Verschlüsselung (STARTTLS) abgelehnt (";
        message.append(platform::ShownText(refusal)).append(")");
    }
    switch (failure) {
    case SecurityFailure::EncryptionRequired:
        message +=
            "; die Mail wird nicht unverschlüsselt gesendet. Schalten Sie die Verschlüsselung auf dem Server ein "
            "oder wählen Sie im Setup-Dialog unter „Verschlüsselung“ eine andere Einstellung als "
            "„STARTTLS erforderlich“.";
        break;
    case SecurityFailure::PasswordUnprotected:
        message +=
            "; das Passwort wird nicht unverschlüsselt gesendet. Schalten Sie die Verschlüsselung auf dem Server "
            "ein oder wählen Sie im Setup-Dialog unter „Verschlüsselung“ die Einstellung „Keine“.";
        break;
    }
    return message;
}

} // namespace

SecurityPolicyError::SecurityPolicyError(SecurityFailure failure, std::string_view refusal)
    : Error(MessageOf(failure, refusal), FailureKind::Security),
      failure_(failure),
      refusal_(refusal)
{}

} // namespace sendolin
