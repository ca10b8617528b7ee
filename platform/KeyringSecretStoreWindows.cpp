#include "platform/KeyringSecretStore.h"

#include "platform/CredentialStore.h"

namespace sendolin::platform {

// The Credential Manager is part of every Windows user's session, so it is
// always there to ask.
const char* KeyringSecretStore::PlaceName()
{
    return "in der Windows-Anmeldeinformationsverwaltung";
}

bool KeyringSecretStore::IsAvailable()
{
    return true;
}

KeyringSecretStore::KeyringSecretStore() : store_(std::make_unique<CredentialStore>()) {}

KeyringSecretStore::~KeyringSecretStore() = default;

std::optional<std::string> KeyringSecretStore::Load(std::string_view account, std::string_view kind) const
{
    return store_->Load(account, kind);
}

void KeyringSecretStore::Save(std::string_view account, std::string_view kind, std::string_view secret)
{
    store_->Save(account, kind, secret);
}

void KeyringSecretStore::Remove(std::string_view account, std::string_view kind)
{
    store_->Remove(account, kind);
}

} // namespace sendolin::platform
