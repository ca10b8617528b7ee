#include "oauth/DeviceSignIn.h"
#include "oauth/OAuthError.h"

#include "support/FakeIdentityProvider.h"

#include <gtest/gtest.h>

namespace sendolin::oauth {
namespace {

using namespace std::chrono_literals;

// The waits between polls are recorded instead of slept, so the test sees
// exactly how long the flow would wait.
class DeviceSignInTest : public testing::Test {
protected:
    DeviceSignInTest()
    {
        options_.status = [this](const std::string& line) { status_.push_back(line); };
        options_.wait = [this](std::chrono::seconds span) { waits_.push_back(span.count()); };
    }

    TokenSet SignIn(const test::FakeIdentityProvider& provider)
    {
        return SignInWithDeviceCode(provider.Settings(SignInFlow::Device), HttpClient(), options_);
    }

    SignInOptions options_;
    std::vector<std::string> status_;
    std::vector<long long> waits_;
};

TEST_F(DeviceSignInTest, PollsAtTheIntervalAndSlowsDownWhenAsked)
{
    // Polls 1 and 3 are pending, poll 2 asks to slow down, poll 4 succeeds.
    test::FakeIdentityProvider provider({"--interval", "1", "--device-pending", "3", "--device-slow-down", "2"});
    const TokenSet tokens = SignIn(provider);

    EXPECT_EQ(tokens.accessToken.rfind("access-", 0), 0u);
    EXPECT_EQ(tokens.refreshToken.rfind("refresh-", 0), 0u);
    // RFC 8628 section 3.5: slow_down adds 5 seconds to every later wait.
    EXPECT_EQ(waits_, (std::vector<long long>{1, 1, 6, 6}));
    ASSERT_EQ(status_.size(), 1u);
    EXPECT_EQ(status_[0], "Bitte öffnen Sie in einem Browser die Adresse " + provider.Url("/device") +
                              " und geben Sie dort den Code WDJB-MJHT ein.");

    const auto device = provider.RequestsTo("/device");
    ASSERT_EQ(device.size(), 1u);
    EXPECT_EQ(device[0].params["client_id"], test::kTestClientId);
    EXPECT_EQ(device[0].params["scope"], "mail.send offline_access");
    const auto polls = provider.RequestsTo("/token");
    ASSERT_EQ(polls.size(), 4u);
    for (const auto& poll : polls) {
        EXPECT_EQ(poll.params["grant_type"], "urn:ietf:params:oauth:grant-type:device_code");
        EXPECT_EQ(poll.params["client_id"], test::kTestClientId);
        EXPECT_FALSE(poll.params["device_code"].get<std::string>().empty());
    }
}

TEST_F(DeviceSignInTest, WaitsFiveSecondsWhenTheProviderNamesNoInterval)
{
    test::FakeIdentityProvider provider({"--device-pending", "1"});
    SignIn(provider);
    EXPECT_EQ(waits_, (std::vector<long long>{5, 5}));
}

TEST_F(DeviceSignInTest, EndsWhenTheCodeExpiresOrTheUserRefuses)
{
    const struct {
        const char* outcome;
        const char* message;
    } cases[] = {
        {"expire", "Der Anmeldecode ist abgelaufen, bevor die Anmeldung bestätigt wurde. Bitte melden Sie sich erneut "
                   "an."},
        {"deny", "Die Anmeldung bei 127.0.0.1 wurde abgelehnt."},
    };
    for (const auto& c : cases) {
        test::FakeIdentityProvider provider(
            {"--interval", "0", "--device-pending", "2", "--device-outcome", c.outcome});
        try {
            SignIn(provider);
            ADD_FAILURE() << c.outcome << ": signed in";
        } catch (const OAuthError& error) {
            EXPECT_EQ(error.Message(), c.message) << c.outcome;
        }
        EXPECT_EQ(provider.RequestsTo("/token").size(), 3u) << c.outcome;
    }
}

TEST_F(DeviceSignInTest, EndsWhenTheWaitIsCancelled)
{
    test::FakeIdentityProvider provider({"--interval", "0", "--device-pending", "5"});
    int polls = 0;
    options_.wait = [&polls](std::chrono::seconds) {
        if (++polls == 3)
            throw OAuthError("Abgebrochen.");
    };
    EXPECT_THROW(SignIn(provider), OAuthError);
    EXPECT_EQ(provider.RequestsTo("/token").size(), 2u);
}

} // namespace
} // namespace sendolin::oauth
