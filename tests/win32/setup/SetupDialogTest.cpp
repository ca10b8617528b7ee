// The Setup dialog of the Windows window, driven through its controls: what
// OK stores in Mail.ini and the Credential Manager, the error box of a port
// that cannot be used, and what a chosen provider fills in.
#include "SetupDriver.h"

#include "compose/LoginSecrets.h"
#include "compose/MailProviders.h"
#include "compose/Settings.h"
#include "compose/SetupChoices.h"
#include "compose/Signatures.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "support/Wine.h"
#include "win32/setup/SetupDialogIds.h"

#include <gtest/gtest.h>

#include <map>

namespace sendolin::test {

namespace {

// Without a window manager on the test display wine waits for every hidden
// window to be withdrawn until its time runs out; windows wine frames itself
// are hidden at once. Set before the first window, when wine reads it.
class UnmanagedWindows : public ::testing::Environment {
public:
    // Runs once before the first test of the program. On Windows itself the registry is left
    // alone.
    void SetUp() override
    {
        // The size is in bytes and includes the terminator: L"N" is two wide characters of two
        // bytes each, so 4.
        if (RunsUnderWine())
            ::RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", L"Managed", REG_SZ, L"N", 4);
    }
};
// The variable exists only so that the registration runs during static initialisation, before the
// tests start. GoogleTest takes ownership of the environment and deletes it, so nothing here may.
const auto* const kUnmanagedWindows = ::testing::AddGlobalTestEnvironment(new UnmanagedWindows);

// The captions the encryption list shows, in the order of its entries as far as the tests choose
// them: index 2 is STARTTLS erforderlich. A mode without an entry makes at() throw, which fails
// the test.
const std::map<TlsMode, std::string> kSecurityTexts = {{TlsMode::None, "Keine"},
                                                       {TlsMode::StartTlsIfOffered, "STARTTLS, wenn angeboten"},
                                                       {TlsMode::StartTlsRequired, "STARTTLS erforderlich"},
                                                       {TlsMode::Implicit, "SSL/TLS"}};

// Each test gets its own folder with a Mail.ini that holds only the sender's address, so any other
// key found later was written by the dialog.
class SetupDialogTest : public ::testing::Test {
protected:
    // Reads the file anew on each call, so it sees what the last dialog run wrote. The default
    // tells a key that is missing from one stored empty.
    std::string Stored(const char* section, const char* key) const
    {
        return platform::IniFile(ini).ReadString(section, key, "<absent>");
    }
    // The password as the program reads it at its start.
    std::string StoredPassword() const
    {
        Settings settings;
        const platform::IniContent content = platform::IniContent::Read(ini);
        // The [Smtp] settings have to be read first, because the password is looked up for the
        // settings handed over, not for the file alone.
        settings.ReadSmtp(content);
        return LoginSecrets::Open(ini)->Password(settings);
    }

    TempDir folder;
    // Needs folder to be constructed already, so it has to stay declared below it.
    std::string ini = folder.Write("Mail.ini", "[Email]\nPersonalemail=erika@beispiel.test\n");
};

// Fills in one value per field, closes with OK and reads the results back from the file and the
// password store.
TEST_F(SetupDialogTest, OkStoresEveryFieldInMailIniAndThePasswordInTheCredentialStore)
{
    const bool saved = SetupDriver::Run(ini, [](SetupDriver& setup) {
        setup.Type(IDC_SERVER, "mail.beispiel.test");
        // The blanks around the number are dropped: 587 is what gets stored.
        setup.Type(IDC_PORT, " 587 ");
        setup.Choose(IDC_LOGIN_TYPE, 1);
        setup.Choose(IDC_SECURITY, 2);
        setup.Type(IDC_ACCOUNT, "erika");
        setup.Type(IDC_PASSWORD, "Grüße geheim");
        setup.Type(IDC_SENT_OBJECTS, "C:\\Post\\Gesendet");
        EXPECT_EQ(setup.ChosenText(IDC_SIGNATURE_SENDER), "erika@beispiel.test");
        setup.Type(IDC_SIGNATURE_TEXT, "Viele Grüße\r\nErika");
        setup.Close(IDOK);
    });

    EXPECT_TRUE(saved);
    EXPECT_EQ(Stored("Smtp", "ServerName"), "mail.beispiel.test");
    EXPECT_EQ(Stored("Smtp", "ServerPort"), "587");
    EXPECT_EQ(Stored("Smtp", "ServerUser"), "erika");
    // Entry 1 of the login list stands for the password login, and entry 2 of the encryption list
    // for required STARTTLS. The file holds their numbers, not their positions.
    EXPECT_EQ(Stored("Smtp", "SMTPAuthenticationType"), std::to_string(NumberOf(LoginType::Password)));
    EXPECT_EQ(Stored("Smtp", "Security"), std::to_string(NumberOf(TlsMode::StartTlsRequired)));
    // The password must not reach the file; it is found only through LoginSecrets.
    EXPECT_EQ(Stored("Smtp", "ServerPassword"), "<absent>");
    EXPECT_EQ(StoredPassword(), "Grüße geheim");
    EXPECT_EQ(Stored("Optionen", "SentObjects"), "C:\\Post\\Gesendet");
    EXPECT_EQ(Stored("OAuth2", "Provider"), "<absent>");
    // The lookup ignores the case of the address, and the CR LF of the edit control has become a
    // single LF.
    EXPECT_EQ(Signatures::Read(platform::IniContent::Read(ini)).For("ERIKA@beispiel.test"), "Viele Grüße\nErika");
}

// The first run stores a password; the second changes only the port. The empty password field
// there means unchanged, so saving it must not wipe the stored one.
TEST_F(SetupDialogTest, AStoredPasswordIsNotShownAndHoldsUntilTheFieldIsEdited)
{
    SetupDriver::Run(ini, [](SetupDriver& setup) {
        setup.Type(IDC_SERVER, "mail.beispiel.test");
        setup.Type(IDC_ACCOUNT, "erika");
        setup.Type(IDC_PASSWORD, "alt");
        setup.Close(IDOK);
    });

    const bool saved = SetupDriver::Run(ini, [](SetupDriver& setup) {
        EXPECT_EQ(setup.Text(IDC_PASSWORD), "");
        setup.Type(IDC_PORT, "2525");
        setup.Close(IDOK);
    });

    EXPECT_TRUE(saved);
    EXPECT_EQ(Stored("Smtp", "ServerPort"), "2525");
    EXPECT_EQ(StoredPassword(), "alt");
}

// 0 and 65536 lie just outside the range on either side; the others are a number with a letter
// behind it, nothing at all, and a negative number.
TEST_F(SetupDialogTest, APortThatIsNotFrom1To65535GivesTheErrorBoxAndTheDialogStaysOpen)
{
    const std::string before = TempDir::Read(ini);
    for (const char* port : {"0", "65536", "25a", "", "-25"}) {
        SCOPED_TRACE(port);
        const bool saved = SetupDriver::Run(ini, [port](SetupDriver& setup) {
            setup.Type(IDC_SERVER, "mail.beispiel.test");
            setup.Type(IDC_PORT, port);
            // Press and not Close: Close waits for the dialog to go away, which it does not do
            // while the port is refused.
            setup.Press(IDOK);
            EXPECT_EQ(setup.TakeErrorBox(), "Der Port muss eine Zahl von 1 bis 65535 sein.");
            EXPECT_TRUE(setup.IsOpen());
            setup.Close(IDCANCEL);
        });
        EXPECT_FALSE(saved);
        // The server name typed before was valid, yet nothing of it may be in the file: a refused
        // port followed by Abbrechen leaves every byte as it was.
        EXPECT_EQ(TempDir::Read(ini), before);
    }
}

// Goes through the whole provider table. All rounds share one Mail.ini, so each after the first
// opens with what the provider before it stored and has to replace it.
TEST_F(SetupDialogTest, AChosenProviderFillsInServerPortEncryptionAndLogin)
{
    const auto providers = MailProviders();
    for (size_t i = 0; i < providers.size(); ++i) {
        const MailProvider& provider = providers[i];
        SCOPED_TRACE(std::string(provider.name));
        const bool saved = SetupDriver::Run(ini, [&provider, i](SetupDriver& setup) {
            setup.Type(IDC_SERVER, "mail.beispiel.test");
            // The providers start at entry 1 of the list, so the provider at index 0 of the table
            // is entry 1.
            setup.Choose(IDC_MAIL_PROVIDER, static_cast<int>(i) + 1);
            EXPECT_EQ(setup.Text(IDC_SERVER), provider.server);
            EXPECT_EQ(setup.Text(IDC_PORT), std::to_string(provider.port));
            EXPECT_EQ(setup.ChosenText(IDC_SECURITY), kSecurityTexts.at(provider.security));
            // No account was typed: the name comes from the sender's address in Mail.ini.
            EXPECT_EQ(setup.Text(IDC_ACCOUNT), "erika@beispiel.test");
            // The client ID can be edited exactly when the provider signs in with OAuth.
            EXPECT_EQ(setup.IsEnabled(IDC_CLIENT_ID), provider.login == LoginType::OAuth);
            EXPECT_NE(setup.Text(IDC_MAIL_PROVIDER_NOTE).find(provider.loginName), std::string::npos);
            setup.Close(IDOK);
        });
        EXPECT_TRUE(saved);
        EXPECT_EQ(Stored("Smtp", "ServerName"), provider.server);
        EXPECT_EQ(Stored("Smtp", "ServerPort"), std::to_string(provider.port));
        EXPECT_EQ(Stored("Smtp", "Security"), std::to_string(NumberOf(provider.security)));
        EXPECT_EQ(Stored("Smtp", "SMTPAuthenticationType"), std::to_string(NumberOf(provider.login)));
    }
}

// Login type 0 greys the OAuth fields out and type 2 enables them. Choosing Google then fills in
// server, port and encryption, and greys out the tenant, which is also left out of the file.
TEST_F(SetupDialogTest, TheOAuthGroupFollowsTheLoginTypeAndItsProviderFillsInTheServer)
{
    const bool saved = SetupDriver::Run(ini, [](SetupDriver& setup) {
        setup.Choose(IDC_LOGIN_TYPE, 0);
        EXPECT_FALSE(setup.IsEnabled(IDC_CLIENT_ID));
        EXPECT_FALSE(setup.IsEnabled(IDC_SIGN_IN));
        setup.Choose(IDC_LOGIN_TYPE, 2);
        EXPECT_TRUE(setup.IsEnabled(IDC_CLIENT_ID));
        EXPECT_TRUE(setup.IsEnabled(IDC_TENANT));
        setup.Choose(IDC_OAUTH_PROVIDER, IndexOfPreset(oauth::Provider::Google));
        EXPECT_FALSE(setup.IsEnabled(IDC_TENANT));
        EXPECT_EQ(setup.Text(IDC_SERVER), "smtp.gmail.com");
        EXPECT_EQ(setup.Text(IDC_PORT), "465");
        EXPECT_EQ(setup.ChosenText(IDC_SECURITY), "SSL/TLS");
        setup.Type(IDC_CLIENT_ID, "app-1");
        // Entry 1 of the flow list is stored as the word device.
        setup.Choose(IDC_FLOW, 1);
        setup.Close(IDOK);
    });

    EXPECT_TRUE(saved);
    EXPECT_EQ(Stored("Smtp", "ServerName"), "smtp.gmail.com");
    EXPECT_EQ(Stored("Smtp", "SMTPAuthenticationType"), std::to_string(NumberOf(LoginType::OAuth)));
    EXPECT_EQ(Stored("OAuth2", "Provider"), "google");
    EXPECT_EQ(Stored("OAuth2", "ClientId"), "app-1");
    EXPECT_EQ(Stored("OAuth2", "Flow"), "device");
    EXPECT_EQ(Stored("OAuth2", "Tenant"), "<absent>");
}

} // namespace

} // namespace sendolin::test
