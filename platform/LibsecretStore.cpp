// The module libsendolin-keyring.so (platform/KeyringSecretStore.h): the
// keyring through libsecret and GIO.
#include "platform/SecretStore.h"

#include "platform/Error.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

namespace sendolin::platform {

namespace {

constexpr const char* kSecretService = "org.freedesktop.secrets";
// How long the bus may take to say whether the Secret Service is there.
constexpr int kBusTimeoutMilliseconds = 2000;

const SecretSchema* Schema()
{
    static const SecretSchema schema = [] {
        SecretSchema result{};
        result.name = "org.sendolin.Secret";
        result.flags = SECRET_SCHEMA_NONE;
        result.attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        result.attributes[1] = {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return result;
    }();
    return &schema;
}

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorDeleter>;

struct ObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};

struct VariantDeleter {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPointer = std::unique_ptr<GVariant, VariantDeleter>;

[[noreturn]] void ThrowKeyringError(const GError* error)
{
    // GLib's texts are UTF-8; the program's messages are ANSI.
    throw Error(std::string("Der Schlüsselbund ist nicht erreichbar: ") +
                (error != nullptr && error->message != nullptr ? error->message : "unbekannter Fehler"));
}

// Asks the bus one question about the Secret Service's name with the short
// time limit; nothing when it gives no answer.
VariantPointer AskBus(GDBusConnection* bus, const char* method, GVariant* parameters, const GVariantType* replyType)
{
    return VariantPointer(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", method, parameters, replyType,
                                                      G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusTimeoutMilliseconds, nullptr,
                                                      nullptr));
}

class LibsecretStore : public SecretStore {
public:
    std::optional<std::string> Load(std::string_view account, std::string_view kind) const override;
    void Save(std::string_view account, std::string_view kind, std::string_view secret) override;
    void Remove(std::string_view account, std::string_view kind) override;
};

// Whether the Secret Service answers on the session bus, which is announced.
bool IsAvailable()
{
    GError* rawError = nullptr;
    std::unique_ptr<GDBusConnection, ObjectDeleter> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &rawError));
    ErrorPointer error(rawError);
    if (!bus)
        return false;

    if (VariantPointer owned =
            AskBus(bus.get(), "NameHasOwner", g_variant_new("(s)", kSecretService), G_VARIANT_TYPE("(b)"))) {
        gboolean hasOwner = FALSE;
        g_variant_get(owned.get(), "(b)", &hasOwner);
        if (hasOwner)
            return true;
    }
    // A keyring that the bus starts on first use is there as well.
    VariantPointer activatable = AskBus(bus.get(), "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"));
    if (!activatable)
        return false;
    GVariantIter* names = nullptr;
    g_variant_get(activatable.get(), "(as)", &names);
    bool found = false;
    const gchar* name = nullptr;
    while (!found && g_variant_iter_next(names, "&s", &name))
        found = std::string_view(name) == kSecretService;
    g_variant_iter_free(names);
    return found;
}

std::optional<std::string> LibsecretStore::Load(std::string_view account, std::string_view kind) const
{
    const std::string accountText(account);
    const std::string kindText(kind);
    GError* rawError = nullptr;
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &rawError, "account", accountText.c_str(), "kind",
                                                kindText.c_str(), nullptr);
    ErrorPointer error(rawError);
    if (error)
        ThrowKeyringError(error.get());
    if (secret == nullptr)
        return std::nullopt;
    std::string result = secret;
    secret_password_free(secret);
    return result;
}

void LibsecretStore::Save(std::string_view account, std::string_view kind, std::string_view secret)
{
    // The program's texts are ANSI; the Secret Service keeps UTF-8 text.
    const std::string accountText(account);
    const std::string kindText(kind);
    const std::string secretText(secret);
    const std::string label = "Sendolin: " + kindText + " für " + accountText;
    GError* rawError = nullptr;
    const gboolean stored =
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secretText.c_str(), nullptr,
                                   &rawError, "account", accountText.c_str(), "kind", kindText.c_str(), nullptr);
    ErrorPointer error(rawError);
    if (!stored || error)
        ThrowKeyringError(error.get());
}

void LibsecretStore::Remove(std::string_view account, std::string_view kind)
{
    const std::string accountText(account);
    const std::string kindText(kind);
    GError* rawError = nullptr;
    // False without an error only says that there was nothing to remove.
    secret_password_clear_sync(Schema(), nullptr, &rawError, "account", accountText.c_str(), "kind", kindText.c_str(),
                               nullptr);
    ErrorPointer error(rawError);
    if (error)
        ThrowKeyringError(error.get());
}

} // namespace

} // namespace sendolin::platform

// The module's entry points (platform/KeyringSecretStore.cpp), by names that
// are not mangled.
extern "C" bool SendolinKeyringAvailable()
{
    return sendolin::platform::IsAvailable();
}

extern "C" void SendolinOpenKeyring(std::unique_ptr<sendolin::platform::SecretStore>& store)
{
    store = std::make_unique<sendolin::platform::LibsecretStore>();
}
