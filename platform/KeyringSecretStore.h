// Secrets in the desktop's keyring, through the Secret Service (GNOME
// Keyring, KWallet) and libsecret. Each secret is an item of the schema
// "org.sendolin.Secret" with the attributes "account" and "kind". Accounts
// and secrets are the program's ANSI texts; the keyring holds them as UTF-8.
// libsecret and GIO live in the module libsendolin-keyring.so, loaded only
// when a session bus is announced, so that a start without one (a script on
// a server) does not load them.
#pragma once

#include "platform/SecretStore.h"

#include <memory>

namespace sendolin::platform {

class KeyringSecretStore : public SecretStore {
public:
    // Whether a Secret Service answers on the session bus, running or ready
    // to be started by the bus. Without a session bus this is false at once;
    // the bus gets a short time to answer, so the question never hangs.
    static bool IsAvailable();

    // Where the secrets are kept, as the Setup dialog names the place
    // ("im Schlüsselbund des Desktops").
    static const char* PlaceName();

    // Error "Die Programmbibliothek … kann nicht geladen werden: …" when the
    // module cannot be loaded.
    KeyringSecretStore();
    ~KeyringSecretStore() override;

    // A keyring that cannot be reached or refuses raises Error.
    std::optional<std::string> Load(std::string_view account, std::string_view kind) const override;
    void Save(std::string_view account, std::string_view kind, std::string_view secret) override;
    void Remove(std::string_view account, std::string_view kind) override;

private:
    std::unique_ptr<SecretStore> store_;
};

} // namespace sendolin::platform
