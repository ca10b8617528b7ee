// Secrets in the desktop's keyring, through the Secret Service (GNOME
// Keyring, KWallet) and libsecret. Each secret is an item of the schema
// "org.sendolin.Secret" with the attributes "account" and "kind". Accounts
// and secrets are the program's ANSI texts; the keyring holds them as UTF-8.
#pragma once

#include "platform/SecretStore.h"

namespace sendolin::platform {

class KeyringSecretStore : public SecretStore {
public:
    // Whether a Secret Service answers on the session bus, running or ready
    // to be started by the bus. Without a session bus this is false at once;
    // the bus gets a short time to answer, so the question never hangs.
    static bool IsAvailable();

    // A keyring that cannot be reached or refuses raises Error.
    std::optional<std::string> Load(std::string_view account, std::string_view kind) const override;
    void Save(std::string_view account, std::string_view kind, std::string_view secret) override;
    void Remove(std::string_view account, std::string_view kind) override;
};

} // namespace sendolin::platform
