/*
 * Pins down the built-in provider presets and how an INI file's [OAuth2] section becomes complete
 * settings. Each section under test is written to a real file in a temporary directory, read as
 * INI content and passed to ReadOAuthSettings, which returns nothing when no provider is named and
 * throws OAuthError for values it does not know. What the section leaves out comes from the
 * provider's preset, and what it states wins where the provider uses it. The expected endpoints,
 * scopes and messages are spelled out in full, so a change to any of them has to be made here too.
 */
#include "oauth/OAuthSettings.h"
#include "oauth/OAuthError.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace sendolin::oauth {
namespace {

// The providers' documented endpoints and scopes: the Microsoft identity
// platform's v2.0 endpoints and the scope of SMTP AUTH (and the ".default"
// scope of Exchange Online for an application's own token); Google's
// endpoints for desktop apps and devices, and the mail scope.
TEST(ProviderPresetsTest, MicrosoftAsDocumented)
{
    // The preset keeps {tenant} as literal text. It is replaced when settings are read, with the
    // file's tenant or with defaultTenant.
    const ProviderPreset& microsoft = PresetOf(Provider::Microsoft);
    EXPECT_EQ(microsoft.name, "microsoft");
    EXPECT_EQ(microsoft.authorizeUrl, "https://login.microsoftonline.com/{tenant}/oauth2/v2.0/authorize");
    EXPECT_EQ(microsoft.tokenUrl, "https://login.microsoftonline.com/{tenant}/oauth2/v2.0/token");
    EXPECT_EQ(microsoft.deviceUrl, "https://login.microsoftonline.com/{tenant}/oauth2/v2.0/devicecode");
    EXPECT_EQ(microsoft.defaultTenant, "organizations");
    EXPECT_EQ(microsoft.userScope, "https://outlook.office.com/SMTP.Send offline_access");
    EXPECT_EQ(microsoft.clientScope, "https://outlook.office365.com/.default");
    EXPECT_EQ(microsoft.smtpServer, "smtp.office365.com");
    // Port and implicitTls belong together: on 587 the connection starts in plain text and is
    // upgraded by STARTTLS, whereas Google's 465 below speaks TLS from the first byte.
    EXPECT_EQ(microsoft.smtpPort, 587);
    EXPECT_FALSE(microsoft.implicitTls);
}

TEST(ProviderPresetsTest, GoogleAsDocumented)
{
    const ProviderPreset& google = PresetOf(Provider::Google);
    EXPECT_EQ(google.name, "google");
    EXPECT_EQ(google.authorizeUrl, "https://accounts.google.com/o/oauth2/v2/auth");
    EXPECT_EQ(google.tokenUrl, "https://oauth2.googleapis.com/token");
    EXPECT_EQ(google.deviceUrl, "https://oauth2.googleapis.com/device/code");
    EXPECT_EQ(google.userScope, "https://mail.google.com/");
    // Empty because Google has no sign-in without a user here; ReadOAuthSettings refuses
    // Flow=client for it.
    EXPECT_EQ(google.clientScope, "");
    EXPECT_EQ(google.smtpServer, "smtp.gmail.com");
    EXPECT_EQ(google.smtpPort, 465);
    EXPECT_TRUE(google.implicitTls);
}

TEST(ProviderPresetsTest, FoundByNameWithoutRegardToCase)
{
    for (const ProviderPreset& preset : ProviderPresets()) {
        // A copy, since the preset's own name must stay unchanged.
        std::string upper(preset.name);
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Asserted so that a missing preset ends the test here instead of dereferencing a null
        // pointer on the next line.
        ASSERT_NE(FindPreset(upper), nullptr) << upper;
        EXPECT_EQ(FindPreset(upper)->provider, preset.provider);
    }
    // An unknown name gives a null pointer, not an exception; callers have to check for it.
    EXPECT_EQ(FindPreset("yahoo"), nullptr);
}

// One section and the settings expected from it. The client ID has no field because all the cases
// use the same one, which the test compares directly.
struct SettingsCase {
    const char* name;
    const char* section; // the lines of [OAuth2]
    Provider provider;
    SignInFlow flow;
    const char* tenant;
    const char* scope;
    const char* authorizeUrl;
    const char* tokenUrl;
    const char* deviceUrl;
};

// GoogleTest finds this function by the argument's type and prints the case's name; without it a
// failure would show the structure's raw bytes.
void PrintTo(const SettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadOAuthSettingsDefaultsTest : public testing::TestWithParam<SettingsCase> {
protected:
    // Puts [OAuth2] last so that the given lines fall into it, behind an unrelated section that
    // must not disturb the reading. Returns the file's path.
    std::string Write(const std::string& section)
    {
        return dir_.Write("Mail.ini", "[Smtp]\nServerName=mail.example.com\n[OAuth2]\n" + section);
    }

    test::TempDir dir_;
};

TEST_P(ReadOAuthSettingsDefaultsTest, FillsInWhatTheFileLeavesOut)
{
    const SettingsCase& c = GetParam();
    const auto settings = ReadOAuthSettings(platform::IniContent::Read(Write(c.section)));
    // Asserted because the lines below access the optional's value, which must not happen when it
    // is empty.
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->provider, c.provider);
    EXPECT_EQ(settings->flow, c.flow);
    EXPECT_EQ(settings->clientId, "0f1e2d3c");
    EXPECT_EQ(settings->tenant, c.tenant);
    EXPECT_EQ(settings->scope, c.scope);
    // The three endpoints are compared whatever the flow: the browser cases expect a device
    // address as well, so the settings are filled in completely rather than by need.
    EXPECT_EQ(settings->authorizeUrl, c.authorizeUrl);
    EXPECT_EQ(settings->tokenUrl, c.tokenUrl);
    EXPECT_EQ(settings->deviceUrl, c.deviceUrl);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOAuthSettingsDefaultsTest,
    testing::Values(
        SettingsCase{"MicrosoftDefaults", "Provider=microsoft\nClientId=0f1e2d3c\n", Provider::Microsoft,
                     SignInFlow::Browser, "organizations", "https://outlook.office.com/SMTP.Send offline_access",
                     "https://login.microsoftonline.com/organizations/oauth2/v2.0/authorize",
                     "https://login.microsoftonline.com/organizations/oauth2/v2.0/token",
                     "https://login.microsoftonline.com/organizations/oauth2/v2.0/devicecode"},
        SettingsCase{"MicrosoftTenantAndDeviceFlow",
                     "provider=Microsoft\nclientid=0f1e2d3c\nTenant=contoso.onmicrosoft.com\nFlow=DEVICE\n",
                     Provider::Microsoft, SignInFlow::Device, "contoso.onmicrosoft.com",
                     "https://outlook.office.com/SMTP.Send offline_access",
                     "https://login.microsoftonline.com/contoso.onmicrosoft.com/oauth2/v2.0/authorize",
                     "https://login.microsoftonline.com/contoso.onmicrosoft.com/oauth2/v2.0/token",
                     "https://login.microsoftonline.com/contoso.onmicrosoft.com/oauth2/v2.0/devicecode"},
        SettingsCase{"MicrosoftClientCredentialsAskForTheDefaultScope",
                     "Provider=microsoft\nClientId=0f1e2d3c\nClientSecret=s\nTenant=contoso.onmicrosoft.com\n"
                     "Flow=client\n",
                     Provider::Microsoft, SignInFlow::ClientCredentials, "contoso.onmicrosoft.com",
                     "https://outlook.office365.com/.default",
                     "https://login.microsoftonline.com/contoso.onmicrosoft.com/oauth2/v2.0/authorize",
                     "https://login.microsoftonline.com/contoso.onmicrosoft.com/oauth2/v2.0/token",
                     "https://login.microsoftonline.com/contoso.onmicrosoft.com/oauth2/v2.0/devicecode"},
        SettingsCase{"GoogleDefaults", "Provider=google\nClientId=0f1e2d3c\n", Provider::Google, SignInFlow::Browser,
                     "", "https://mail.google.com/", "https://accounts.google.com/o/oauth2/v2/auth",
                     "https://oauth2.googleapis.com/token", "https://oauth2.googleapis.com/device/code"},
        SettingsCase{"GoogleIgnoresTheTenant", "Provider=google\nClientId=0f1e2d3c\nTenant=contoso\n", Provider::Google,
                     SignInFlow::Browser, "", "https://mail.google.com/",
                     "https://accounts.google.com/o/oauth2/v2/auth", "https://oauth2.googleapis.com/token",
                     "https://oauth2.googleapis.com/device/code"},
        SettingsCase{"OwnScopeAndEndpointsWin",
                     "Provider=microsoft\nClientId=0f1e2d3c\nScope=https://outlook.office.com/SMTP.Send\n"
                     "TokenUrl=https://login.example.net/{tenant}/token\n",
                     Provider::Microsoft, SignInFlow::Browser, "organizations", "https://outlook.office.com/SMTP.Send",
                     "https://login.microsoftonline.com/organizations/oauth2/v2.0/authorize",
                     "https://login.example.net/organizations/token",
                     "https://login.microsoftonline.com/organizations/oauth2/v2.0/devicecode"},
        SettingsCase{"CustomHasNoDefaults",
                     "Provider=custom\nClientId=0f1e2d3c\nAuthorizeUrl=https://id.example.org/auth\n"
                     "TokenUrl=https://id.example.org/token\nFlow=browser\n",
                     Provider::Custom, SignInFlow::Browser, "", "", "https://id.example.org/auth",
                     "https://id.example.org/token", ""}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

TEST(ReadOAuthSettingsTest, NothingWithoutAProvider)
{
    test::TempDir dir;
    // A client ID alone does not switch OAuth on; the Provider key decides.
    EXPECT_FALSE(ReadOAuthSettings(platform::IniContent::Read(dir.Write("Mail.ini", "[OAuth2]\nClientId=x\n"))));
    // A file that does not exist reads like an empty one, so a missing configuration means no
    // OAuth rather than an error.
    EXPECT_FALSE(ReadOAuthSettings(platform::IniContent::Read(dir.File("missing.ini"))));
}

TEST(ReadOAuthSettingsTest, RefusesWhatItDoesNotKnow)
{
    test::TempDir dir;
    // The messages quote the file's path, which is known only at run time, so they are strings and
    // not literals. The last case names known values whose combination is refused, and its message
    // leaves the path out. None of the sections has a client ID, so provider and flow are judged
    // without one.
    const struct {
        const char* section;
        std::string message;
    } cases[] = {
        {"Provider=yahoo\n", "In " + dir.File("Mail.ini") +
                                 " ist Provider=yahoo im Abschnitt [OAuth2] unbekannt; möglich sind microsoft, "
                                 "google und custom."},
        {"Provider=google\nFlow=password\n", "In " + dir.File("Mail.ini") +
                                                 " ist Flow=password im Abschnitt [OAuth2] unbekannt; möglich sind "
                                                 "browser, device und client."},
        {"Provider=google\nFlow=client\n", "Google bietet keine Anmeldung ohne Benutzer (Flow=client) an; bitte "
                                           "wählen Sie Flow=browser oder Flow=device."},
    };
    for (const auto& c : cases) {
        // Each round overwrites the same Mail.ini, so the file object is created after the write
        // and read inside the try block.
        const platform::IniFile file(dir.Write("Mail.ini", std::string("[OAuth2]\n") + c.section));
        try {
            ReadOAuthSettings(file.Read());
            // Lets the remaining cases run after a section was wrongly accepted.
            ADD_FAILURE() << "accepted " << c.section;
        } catch (const OAuthError& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

TEST(OAuthSettingsTest, NamesTheProviderForMessages)
{
    // The name depends on the provider and, for a custom one, on the token address, so the other
    // fields can keep their defaults.
    OAuthSettings settings;
    settings.provider = Provider::Microsoft;
    EXPECT_EQ(settings.ProviderName(), "Microsoft 365");
    settings.provider = Provider::Google;
    EXPECT_EQ(settings.ProviderName(), "Google");
    settings.provider = Provider::Custom;
    // A custom provider has no name of its own, so the token address's host stands in, without
    // scheme, port or path: login.example.org:8443 gives login.example.org.
    settings.tokenUrl = "https://login.example.org:8443/oauth/token";
    EXPECT_EQ(settings.ProviderName(), "login.example.org");
}

} // namespace
} // namespace sendolin::oauth
