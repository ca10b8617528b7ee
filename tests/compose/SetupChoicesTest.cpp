// The rules every view of the Setup dialog follows: which port and password
// can be stored, and what a listed provider fills in.
#include "compose/SetupChoices.h"
#include "compose/LoginSecrets.h"
#include "compose/Settings.h"
#include "support/MemorySecretStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace sendolin::test {

namespace {

TEST(SetupChoicesTest, APortIsANumberFrom1To65535AsTyped)
{
    const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {{"1", 1},
                                                                          {"65535", 65535},
                                                                          {" 587 ", 587},
                                                                          {"0x1F", 31},
                                                                          {"0", std::nullopt},
                                                                          {"65536", std::nullopt},
                                                                          {"-25", std::nullopt},
                                                                          {"25a", std::nullopt},
                                                                          {"", std::nullopt},
                                                                          {"99999999999", std::nullopt}};
    for (const auto& [typed, port] : cases)
        EXPECT_EQ(PortOfText(typed), port) << typed;
}

TEST(SetupChoicesTest, TheFirstChoiceThatCannotBeStoredIsNamed)
{
    TempDir folder;
    const LoginSecrets inFile(folder.File("Mail.ini"), nullptr);
    const LoginSecrets inKeyring(folder.File("Mail.ini"), std::make_unique<MemorySecretStore>());
    SetupChoices choices;
    choices.port = "25";
    // A Latin-1 character whose scrambled byte is a control character.
    for (char32_t c = 0xA0; c <= 0xFF && IsStorablePassword(choices.password); ++c)
        choices.password = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    ASSERT_FALSE(IsStorablePassword(choices.password));

    const std::optional<SetupFault> password = FindSetupFault(choices, inFile);
    ASSERT_TRUE(password);
    EXPECT_EQ(password->field, SetupFault::Field::Password);
    EXPECT_EQ(password->message, kUnstorablePasswordMessage);
    EXPECT_FALSE(FindSetupFault(choices, inKeyring));

    choices.port = "0";
    const std::optional<SetupFault> port = FindSetupFault(choices, inFile);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->field, SetupFault::Field::Port);
    EXPECT_EQ(port->message, kPortRangeMessage);
}

TEST(SetupChoicesTest, AProviderFillsInItsServerAndATypedLoginNameStays)
{
    for (const MailProvider& provider : MailProviders()) {
        SCOPED_TRACE(std::string(provider.name));
        for (const char* typedUser : {"", "  ", "erika"}) {
            SetupChoices choices;
            choices.user = typedUser;
            choices.tenant = "eigener";
            ApplyMailProvider(provider, "erika@beispiel.test", choices);
            EXPECT_EQ(choices.server, provider.server);
            EXPECT_EQ(choices.port, std::to_string(provider.port));
            EXPECT_EQ(choices.security, provider.security);
            EXPECT_EQ(choices.loginType, provider.login);
            EXPECT_EQ(choices.user, *typedUser == 'e' ? "erika" : "erika@beispiel.test");
            EXPECT_EQ(choices.tenant, provider.login == LoginType::OAuth ? provider.tenant : "eigener");
        }
    }
}

TEST(SetupChoicesTest, AnOAuthProviderFillsInItsSubmissionServerAndACustomOneNothing)
{
    SetupChoices choices;
    ASSERT_TRUE(ApplyOAuthServer(oauth::Provider::Microsoft, choices));
    EXPECT_EQ(choices.server, "smtp.office365.com");
    EXPECT_EQ(choices.port, "587");
    EXPECT_EQ(choices.security, TlsMode::StartTlsRequired);
    ASSERT_TRUE(ApplyOAuthServer(oauth::Provider::Google, choices));
    EXPECT_EQ(choices.security, TlsMode::Implicit);
    const SetupChoices before = choices;
    EXPECT_FALSE(ApplyOAuthServer(oauth::Provider::Custom, choices));
    EXPECT_EQ(choices.server, before.server);
    EXPECT_EQ(choices.port, before.port);
}

} // namespace

} // namespace sendolin::test
