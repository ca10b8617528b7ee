// Where the secrets of the login are kept: the password, the OAuth 2.0
// client secret and the sign-in's tokens. In the desktop's keyring when one
// answers on the session bus, so that Mail.ini holds no secret; otherwise in
// Mail.ini as before (the password scrambled under ServerPassword, the
// client secret under ClientSecret, the tokens scrambled in [OAuth2]), and a
// Mail.ini that holds a secret is readable by its owner only.
#pragma once

#include "platform/IniSecretStore.h"
#include "platform/SecretStore.h"

#include <memory>
#include <string>
#include <string_view>

namespace sendolin {

struct Settings;

class LoginSecrets {
public:
    // The keyring when KeyringSecretStore::IsAvailable(), else the file.
    static std::unique_ptr<LoginSecrets> Open(std::string settingsFile);

    // keyring may be null: the secrets then stay in the settings file.
    LoginSecrets(std::string settingsFile, std::unique_ptr<platform::SecretStore> keyring);

    bool InKeyring() const { return keyring_ != nullptr; }

    // A German sentence for the Setup dialog that says where the secrets are kept.
    std::string PlaceText() const;

    // The account the secrets of the settings' login are kept under: the
    // login at its server.
    static std::string AccountOf(const Settings& settings);

    // The password from the keyring; when the keyring holds none (a Mail.ini
    // from before), or there is no keyring, the one read from Mail.ini.
    std::string Password(const Settings& settings) const;
    // Into the keyring, and then out of Mail.ini; or into Mail.ini.
    void StorePassword(const Settings& settings, std::string_view password);

    // Mail.ini's ClientSecret when it holds one, else the keyring's.
    std::string ClientSecret(const Settings& settings) const;
    void StoreClientSecret(const Settings& settings, std::string_view secret);

    // Where the sign-in keeps its tokens.
    platform::SecretStore& Tokens();
    // The lock file under which parallel runs renew and store the tokens one
    // at a time, beside the settings file wherever the tokens are kept. Not
    // the settings file's own lock, which each write to it takes meanwhile.
    std::string TokensLockFile() const;

    static constexpr const char* kPasswordKind = "Password";
    static constexpr const char* kClientSecretKind = "ClientSecret";

private:
    void StoreInFile(const char* section, const char* key, const std::string& value);

    std::string settingsFile_;
    std::unique_ptr<platform::SecretStore> keyring_;
    platform::IniSecretStore fileTokens_;
};

} // namespace sendolin
