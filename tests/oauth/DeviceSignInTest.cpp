/*
 * Runs the device-code sign-in against a fake identity provider, a new one per case, and checks
 * what the user is told, how long the flow waits and how often it polls. The provider's arguments
 * script its answers, the fixture's callbacks collect status lines and waits in two lists, and the
 * provider's request log shows what arrived. No time passes in the waits, so limits of minutes are
 * tested by adding up recorded seconds. Tests that compare waits over several sign-ins clear the
 * list before each one, since it otherwise keeps growing.
 */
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
        options_.OnStatus = [this](const std::string& line) { status_.push_back(line); };
        options_.wait = [this](std::chrono::seconds span) { waits_.push_back(span.count()); };
    }

    // Passes options_ as it stands at the call, so a test that needs another wait or time limit
    // sets it beforehand.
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
    // Traced: wait 1, poll 1 pending; wait 1, poll 2 slow_down, which raises the interval to 6;
    // wait 6, poll 3 pending; wait 6, poll 4 brings the tokens. The first poll is preceded by a
    // wait too.
    const TokenSet tokens = SignIn(provider);

    EXPECT_EQ(tokens.accessToken.rfind("access-", 0), 0u);
    EXPECT_EQ(tokens.refreshToken.rfind("refresh-", 0), 0u);
    // RFC 8628 section 3.5: slow_down adds 5 seconds to every later wait.
    EXPECT_EQ(waits_, (std::vector<long long>{1, 1, 6, 6}));
    // Asserted rather than expected, because status_[0] below would read past the end of an empty
    // list.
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
    // One pending answer and then the tokens make two polls, hence two waits at the default
    // interval.
    SignIn(provider);
    EXPECT_EQ(waits_, (std::vector<long long>{5, 5}));
}

TEST_F(DeviceSignInTest, EndsWhenTheCodeExpiresOrTheUserRefuses)
{
    // Two pending answers come first, so the outcome arrives with the third poll and has to end
    // the flow there, without a fourth.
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
            // Records the failure without leaving the test, so the loop still reaches the next
            // case.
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
    // Takes the recorder's place. The third wait throws before its poll, which leaves two polls
    // although the provider would stay pending for five, and the exception has to pass out through
    // the flow.
    options_.wait = [&polls](std::chrono::seconds) {
        if (++polls == 3)
            throw OAuthError("Abgebrochen.");
    };
    EXPECT_THROW(SignIn(provider), OAuthError);
    EXPECT_EQ(provider.RequestsTo("/token").size(), 2u);
}

// The provider's numbers are brought into bounds: a poll every second at
// most and every minute at least, whatever their size or form.
TEST_F(DeviceSignInTest, TheIntervalStaysBetweenOneSecondAndOneMinute)
{
    // Strings of digits count like numbers, 2.5 is cut to 2, and what is no number falls back to
    // 5. The 19-digit and 20-digit integers are the largest of signed and unsigned 64 bits, and
    // 1e300 fits neither type, so the value must be bounded before it is converted.
    const struct {
        const char* interval; // as the JSON value sent
        long long wait;
    } cases[] = {
        {"0", 1},
        {"-3", 1},
        {"7", 7},
        {"\"7\"", 7},
        {"2.5", 2},
        {"61", 60},
        {"9223372036854775807", 60},
        {"18446744073709551615", 60},
        {"1e300", 60},
        {"-1e300", 1},
        {"\"99999999999999999999999\"", 60},
        {"null", 5},
        {"\"soon\"", 5},
    };
    for (const auto& c : cases) {
        waits_.clear();
        // Joined with "=" so that -3 stays attached to its option instead of standing as an
        // argument of its own.
        test::FakeIdentityProvider provider({std::string("--interval=") + c.interval, "--device-pending", "1"});
        SignIn(provider);
        EXPECT_EQ(waits_, (std::vector<long long>{c.wait, c.wait})) << c.interval;
    }
}

// A provider that never lets the sign-in end, with an interval of 0 and no
// lifetime, or with slow_down for ever, ends at the flow's own limit, with
// the waits of section 3.5 up to a minute.
TEST_F(DeviceSignInTest, EndlessPendingOrSlowDownEndsAtTheFlowsLimit)
{
    // A wait that ends exactly on the limit is still made: 120 waits of 1 second, or 2 of 60, fill
    // two minutes. With slow_down the waits from 1 to 56 add up to 342 seconds and four of 60 make
    // 582; a fifth would reach 642, past the 600 allowed.
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::chrono::seconds limit;
        std::vector<long long> waits;
    } cases[] = {
        {"interval 0 without lifetime",
         {"--interval", "0", "--device-expires-in", "omit", "--device-pending", "1000000"},
         2min,
         std::vector<long long>(120, 1)},
        {"slow_down for ever",
         {"--interval", "1", "--device-pending", "1000000", "--device-slow-down-always"},
         10min,
         {1, 6, 11, 16, 21, 26, 31, 36, 41, 46, 51, 56, 60, 60, 60, 60}},
        {"a lifetime beyond any number",
         {"--interval", "60", "--device-expires-in", "9223372036854775807", "--device-pending", "1000000"},
         2min,
         {60, 60}},
    };
    for (const auto& c : cases) {
        waits_.clear();
        options_.deviceTimeLimit = c.limit;
        test::FakeIdentityProvider provider(c.options);
        try {
            SignIn(provider);
            ADD_FAILURE() << c.name << ": signed in";
        } catch (const OAuthError& error) {
            EXPECT_EQ(error.Message(), "Der Anmeldecode ist abgelaufen, bevor die Anmeldung bestätigt wurde. Bitte "
                                       "melden Sie sich erneut an.")
                << c.name;
        }
        EXPECT_EQ(waits_, c.waits) << c.name;
        // As many polls as waits: the flow gives up before a wait that would pass the limit, not
        // after it.
        EXPECT_EQ(provider.RequestsTo("/token").size(), c.waits.size()) << c.name;
    }
}

TEST_F(DeviceSignInTest, AShorterLifetimeOfTheCodeCounts)
{
    // Two waits reach 10 seconds; a third would end at 15, after the code's 12, so the flow stops
    // although the provider would stay pending.
    test::FakeIdentityProvider provider({"--interval", "5", "--device-expires-in", "12", "--device-pending", "100"});
    EXPECT_THROW(SignIn(provider), OAuthError);
    EXPECT_EQ(waits_, (std::vector<long long>{5, 5}));
}

// The code to type and the page's address are the provider's texts.
TEST_F(DeviceSignInTest, TheUserCodeIsShownEscaped)
{
    // ESC ]0; up to BEL sets a terminal's title and ESC [2J clears its screen, so these bytes must
    // reach the user as visible text.
    test::FakeIdentityProvider provider({"--user-code", "\x1B]0;PWNED\x07\x1B[2JABCD"});
    SignIn(provider);
    ASSERT_EQ(status_.size(), 1u);
    EXPECT_NE(status_[0].find(" den Code \\x1B]0;PWNED\\x07\\x1B[2JABCD ein."), std::string::npos) << status_[0];
}

} // namespace
} // namespace sendolin::oauth
