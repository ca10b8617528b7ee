// The built program signing in to an OAuth 2.0 provider headless with
// "/ANMELDEN": tests/support/fake_idp.py as the provider, test_browser.py as
// the user's browser ($BROWSER), no keyring, so that the sign-in is kept in
// the test's Mail.ini.
#include "ProgramRun.h"

#include "support/FakeIdentityProvider.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

using namespace sendolin::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string Scrambled(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ SENDOLIN_SCRAMBLE_KEY);
    return text;
}

unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A copy of the program beside a Mail.ini whose [OAuth2] section names the
// fake provider, for the login erika@example.com at 127.0.0.1.
class SignedInProgram {
public:
    explicit SignedInProgram(const FakeIdentityProvider& provider, int smtpPort = 25, const std::string& flow = "browser")
    {
        std::filesystem::copy_file(SENDOLIN_PROGRAM, program_);
        folder_.Write("Mail.ini", "[Smtp]\nServerName=127.0.0.1\nServerPort=" + std::to_string(smtpPort) +
                                      "\nServerUser=erika@example.com\nSMTPAuthenticationType=2\n"
                                      "[Email]\nPersonalEmail=erika@example.com\n"
                                      "[OAuth2]\nProvider=custom\nClientId=" + kTestClientId +
                                      "\nScope=mail.send offline_access\nFlow=" + flow +
                                      "\nAuthorizeUrl=" + provider.Url("/authorize") +
                                      "\nTokenUrl=" + provider.Url("/token") +
                                      "\nDeviceUrl=" + provider.Url("/device") + "\n");
    }
    ~SignedInProgram()
    {
        // The browser runs on its own; its folder goes only after its end.
        for (int i = 0; i < 300 && TempDir::Read(browserLog_).empty() && browserStarted_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    ProgramResult Run(const std::vector<std::string>& arguments)
    {
        browserStarted_ = true;
        return RunProgram(program_, arguments);
    }
    std::string MailIni() const { return folder_.File("Mail.ini"); }
    std::string Log() const { return TempDir::Read(folder_.File("Email.log")); }
    // The refresh token Mail.ini keeps, unscrambled; empty when it keeps none.
    std::string StoredRefreshToken() const
    {
        const std::string mail = TempDir::Read(MailIni());
        const std::string key = "RefreshToken:erika@example.com@127.0.0.1=";
        const size_t at = mail.find(key);
        if (at == std::string::npos)
            return {};
        const size_t start = at + key.size();
        return Scrambled(mail.substr(start, mail.find_first_of("\r\n", start) - start));
    }

private:
    TempDir folder_;
    std::string program_ = folder_.File("sendolin");
    std::string browserLog_ = folder_.File("browser.log");
    bool browserStarted_ = false;
    const std::string browserCommand_ = std::string(SENDOLIN_PYTHON) + " " + SENDOLIN_TEST_SUPPORT "/test_browser.py";
    ScopedVariable browser_{"BROWSER", browserCommand_.c_str()};
    ScopedVariable browserLogVariable_{"TEST_BROWSER_LOG", browserLog_.c_str()};
    // No session bus: the secrets go to Mail.ini, never to a keyring of the user's.
    ScopedVariable bus_{"DBUS_SESSION_BUS_ADDRESS", nullptr};
    ScopedVariable runtime_{"XDG_RUNTIME_DIR", folder_.Path().c_str()};
};

} // namespace

TEST(SignInTest, AnmeldenSignsInThroughTheBrowserAndKeepsTheRefreshTokenForItsOwnerOnly)
{
    FakeIdentityProvider provider;
    SignedInProgram sendolin(provider);
    const ProgramResult result = sendolin.Run({"/ANMELDEN"});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, HasSubstr("rufen Sie diese Adresse auf: " + provider.Url("/authorize") + "?"));
    EXPECT_THAT(result.out, HasSubstr("Angemeldet"));
    const std::string refreshToken = sendolin.StoredRefreshToken();
    EXPECT_EQ(refreshToken.rfind("refresh-", 0), 0u) << TempDir::Read(sendolin.MailIni());
    EXPECT_THAT(result.out, Not(HasSubstr(refreshToken)));
    EXPECT_THAT(TempDir::Read(sendolin.MailIni()), Not(HasSubstr("access-")));
    EXPECT_EQ(ModeOf(sendolin.MailIni()), 0600u);
}

struct FailedSignIn {
    const char* name;
    std::vector<std::string> providerOptions;
    const char* message;
};

class SignInFailureTest : public testing::TestWithParam<FailedSignIn> {};

// Whatever the provider echoes back, no code or verifier reaches the output.
TEST_P(SignInFailureTest, ExitsOneWithTheGermanMessageAndKeepsNothing)
{
    FakeIdentityProvider provider(GetParam().providerOptions);
    SignedInProgram sendolin(provider);
    const ProgramResult result = sendolin.Run({"/ANMELDEN"});

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.err, HasSubstr(GetParam().message));
    EXPECT_EQ(sendolin.StoredRefreshToken(), "");
    for (const auto& request : provider.RequestsTo("/token"))
        for (const char* field : {"code", "code_verifier"})
            EXPECT_THAT(result.err, Not(HasSubstr(request.params.value(field, "<none>")))) << field;
}

INSTANTIATE_TEST_SUITE_P(
    Provider, SignInFailureTest,
    testing::Values(FailedSignIn{"UserRefuses", {"--deny"}, "wurde im Browser abgelehnt"},
                    FailedSignIn{"AnswerOfAnotherSignIn", {"--wrong-state"}, "gehört nicht zu dieser Anmeldung"},
                    FailedSignIn{"VerifierRefused", {"--break-pkce"}, "invalid_grant"}),
    [](const testing::TestParamInfo<FailedSignIn>& info) { return std::string(info.param.name); });
