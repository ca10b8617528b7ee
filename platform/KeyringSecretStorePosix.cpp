#include "platform/KeyringSecretStore.h"

#include "platform/LoadableModule.h"

#include <cstdlib>
#include <filesystem>

namespace sendolin::platform {

namespace {

constexpr const char* kKeyringModule = "libsendolin-keyring.so";

// A session bus is announced by the variable, or lies at the systemd user
// session's well-known place. Without either, GIO would try to start a bus
// through X11, which can wait for a long time; and without either, the
// keyring's libraries are not loaded at all.
bool SessionBusAnnounced()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    return runtime != nullptr && *runtime != '\0' &&
           std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ignored);
}

} // namespace

const char* KeyringSecretStore::PlaceName()
{
    return "im Schlüsselbund des Desktops";
}

bool KeyringSecretStore::IsAvailable()
{
    if (!SessionBusAnnounced())
        return false;
    using Available = bool (*)();
    return reinterpret_cast<Available>(LoadableModule::Get(kKeyringModule).Symbol("SendolinKeyringAvailable"))();
}

KeyringSecretStore::KeyringSecretStore()
{
    using Open = void (*)(std::unique_ptr<SecretStore>&);
    reinterpret_cast<Open>(LoadableModule::Get(kKeyringModule).Symbol("SendolinOpenKeyring"))(store_);
}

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
