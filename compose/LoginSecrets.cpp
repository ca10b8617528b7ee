#include "compose/LoginSecrets.h"

#include "compose/Settings.h"
#include "oauth/OAuthSettings.h"
#include "platform/FileLock.h"
#include "platform/IniFile.h"
#include "platform/KeyringSecretStore.h"
#include "platform/OwnerOnlyFile.h"

namespace sendolin {

std::unique_ptr<LoginSecrets> LoginSecrets::Open(std::string settingsFile)
{
    std::unique_ptr<platform::SecretStore> keyring;
    if (platform::KeyringSecretStore::IsAvailable())
        keyring = std::make_unique<platform::KeyringSecretStore>();
    return std::make_unique<LoginSecrets>(std::move(settingsFile), std::move(keyring));
}

LoginSecrets::LoginSecrets(std::string settingsFile, std::unique_ptr<platform::SecretStore> keyring)
    : settingsFile_(std::move(settingsFile)),
      keyring_(std::move(keyring)),
      fileTokens_(settingsFile_, oauth::kOAuthSection, StoredPassword, PasswordFromStored)
{}

std::string LoginSecrets::PlaceText() const
{
    if (InKeyring())
        return "Passwort und Anmeldung werden " + std::string(platform::KeyringSecretStore::PlaceName()) +
               " gespeichert.";
    return "Passwort und Anmeldung werden in " + settingsFile_ +
           " gespeichert, nur für Sie lesbar (kein Schlüsselbund gefunden).";
}

std::string LoginSecrets::AccountOf(const Settings& settings)
{
    return settings.serverUser + "@" + settings.serverName;
}

std::string LoginSecrets::Password(const Settings& settings) const
{
    if (keyring_)
        if (auto stored = keyring_->Load(AccountOf(settings), kPasswordKind))
            return *stored;
    return settings.serverPassword;
}

void LoginSecrets::StorePassword(const Settings& settings, std::string_view password)
{
    if (!keyring_) {
        StoreInFile(ini::kSmtp, ini::kServerPassword, StoredPassword(password));
        return;
    }
    if (password.empty())
        keyring_->Remove(AccountOf(settings), kPasswordKind);
    else
        keyring_->Save(AccountOf(settings), kPasswordKind, password);
    // Only once the keyring holds it does the password leave the file.
    platform::IniFile file(settingsFile_);
    if (!file.ReadString(ini::kSmtp, ini::kServerPassword, "").empty())
        file.WriteString(ini::kSmtp, ini::kServerPassword, "");
}

std::string LoginSecrets::ClientSecret(const Settings& settings) const
{
    if (settings.oauth && !settings.oauth->clientSecret.empty())
        return settings.oauth->clientSecret;
    if (keyring_)
        return keyring_->Load(AccountOf(settings), kClientSecretKind).value_or("");
    return {};
}

void LoginSecrets::StoreClientSecret(const Settings& settings, std::string_view secret)
{
    if (!keyring_) {
        StoreInFile(oauth::kOAuthSection, ini::kClientSecret, std::string(secret));
        return;
    }
    if (secret.empty())
        keyring_->Remove(AccountOf(settings), kClientSecretKind);
    else
        keyring_->Save(AccountOf(settings), kClientSecretKind, secret);
    platform::IniFile file(settingsFile_);
    if (!file.ReadString(oauth::kOAuthSection, ini::kClientSecret, "").empty())
        file.WriteString(oauth::kOAuthSection, ini::kClientSecret, "");
}

platform::SecretStore& LoginSecrets::Tokens()
{
    if (keyring_)
        return *keyring_;
    return fileTokens_;
}

std::string LoginSecrets::TokensLockFile() const
{
    return platform::FileLock::LockFileOf(settingsFile_ + ".tokens");
}

// Others lose their permissions before the secret goes in; a value that
// holds no secret leaves the file's mode alone.
void LoginSecrets::StoreInFile(const char* section, const char* key, const std::string& value)
{
    if (!value.empty())
        platform::MakeOwnerOnly(settingsFile_);
    platform::IniFile(settingsFile_).WriteString(section, key, value);
}

} // namespace sendolin
