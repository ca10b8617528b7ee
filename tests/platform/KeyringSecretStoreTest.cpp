/*
 * Tests the secret store that is backed by the desktop keyring, once with no session bus to reach
 * and once against a private keyring started for the test. The second test is skipped where such a
 * keyring cannot be set up.
 */
#include "platform/KeyringSecretStore.h"
#include "support/PrivateKeyring.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace sendolin::platform {
namespace {

TEST(KeyringSecretStoreTest, NotAvailableWithoutASessionBus)
{
    // D-Bus clients may also look for a socket named bus in XDG_RUNTIME_DIR, so that variable
    // points to an empty folder.
    test::TempDir runtime;
    test::ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", nullptr);
    test::ScopedVariable runtimeDir("XDG_RUNTIME_DIR", runtime.Path().c_str());
    EXPECT_FALSE(KeyringSecretStore::IsAvailable());
}

TEST(KeyringSecretStoreTest, KeepsSecretsApartByAccountAndKind)
{
    // Made before the store, which then works with this keyring.
    test::PrivateKeyring keyring;
    if (const std::string failure = keyring.Failure(); !failure.empty())
        GTEST_SKIP() << "No private keyring in this environment: " << failure;

    KeyringSecretStore store;
    EXPECT_FALSE(store.Load("erika@example.com", "RefreshToken"));
    store.Save("erika@example.com", "RefreshToken", "r-erika-ä");
    store.Save("max@example.com", "RefreshToken", "r-max");
    store.Save("erika@example.com", "AccessToken", "a-erika");
    // The same account and kind as in the first save: the new secret replaces the old one.
    store.Save("erika@example.com", "RefreshToken", "r-erika-2");

    EXPECT_EQ(store.Load("erika@example.com", "RefreshToken"), "r-erika-2");
    EXPECT_EQ(store.Load("max@example.com", "RefreshToken"), "r-max");
    EXPECT_EQ(store.Load("erika@example.com", "AccessToken"), "a-erika");

    store.Remove("erika@example.com", "RefreshToken");
    store.Remove("erika@example.com", "Password"); // never stored: no error
    EXPECT_FALSE(store.Load("erika@example.com", "RefreshToken"));
    EXPECT_EQ(store.Load("max@example.com", "RefreshToken"), "r-max");
}

} // namespace
} // namespace sendolin::platform
