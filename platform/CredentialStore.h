// Secrets in the Windows Credential Manager: generic credentials of the
// signed-in user (kept with the user's profile, not shared with other
// accounts of the machine), one for each account and kind.
#pragma once

#include "platform/SecretStore.h"

namespace sendolin::platform {

class CredentialStore : public SecretStore {
public:
    // The credential's name: "Sendolin/<kind>/<account>".
    static std::string TargetName(std::string_view account, std::string_view kind);

    std::optional<std::string> Load(std::string_view account, std::string_view kind) const override;
    // Error "Der Schlüsselbund ist nicht erreichbar: …" when the system
    // refuses the credential.
    void Save(std::string_view account, std::string_view kind, std::string_view secret) override;
    void Remove(std::string_view account, std::string_view kind) override;
};

} // namespace sendolin::platform
