// No test reaches the user's keyring: without a session bus the secrets stay
// in the test's Mail.ini, unless a test starts a keyring of its own.
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

namespace sendolin::test {

namespace {

class NoUserKeyring : public testing::Environment {
public:
    void SetUp() override
    {
        runtime_.emplace();
        bus_.emplace("DBUS_SESSION_BUS_ADDRESS", nullptr);
        runtimeDir_.emplace("XDG_RUNTIME_DIR", runtime_->Path().c_str());
    }
    void TearDown() override
    {
        runtimeDir_.reset();
        bus_.reset();
        runtime_.reset();
    }

private:
    std::optional<TempDir> runtime_;
    std::optional<ScopedVariable> bus_;
    std::optional<ScopedVariable> runtimeDir_;
};

[[maybe_unused]] testing::Environment* const kNoUserKeyring = testing::AddGlobalTestEnvironment(new NoUserKeyring);

} // namespace

} // namespace sendolin::test
