// Where the login's secrets go: the keyring when there is one, with the
// password of an older Mail.ini moved there; otherwise Mail.ini, readable by
// its owner only.
#include "compose/LoginSecrets.h"
#include "compose/Settings.h"
#include "platform/IniFile.h"
#include "support/MemorySecretStore.h"
#include "support/PrivateKeyring.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sendolin::test {

namespace {

unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A Mail.ini readable by everyone, as older versions made it, with a
// password and a client secret, and the settings read from it.
struct OldMailIni {
    OldMailIni()
    {
        folder.Write("Mail.ini",
                     "[Smtp]\nServerName=smtp.office365.com\nServerUser=erika@example.com\n"
                     "ServerPassword=" +
                         StoredPassword(kOldPassword) +
                         "\n[OAuth2]\nProvider=microsoft\nClientId=app-1\nClientSecret=" + kOldClientSecret + "\n");
        ::chmod(ini.c_str(), 0644);
        settings.iniFileName = ini;
        const platform::IniContent content = platform::IniContent::Read(ini);
        settings.ReadSmtp(content);
        settings.oauth = ReadOAuthSection(content);
    }
    std::string Mail() const { return TempDir::Read(ini); }

    static constexpr const char* kOldPassword = "alt-Kennwort";
    static constexpr const char* kOldClientSecret = "alt-Geheimnis";
    TempDir folder;
    std::string ini = folder.File("Mail.ini");
    Settings settings;
};

} // namespace

TEST(LoginSecretsTest, WithoutAKeyringTheSecretsStayInMailIniForItsOwnerOnly)
{
    OldMailIni old;
    LoginSecrets secrets(old.ini, nullptr);
    EXPECT_TRUE(!secrets.InKeyring());
    EXPECT_EQ(secrets.Password(old.settings), std::string(OldMailIni::kOldPassword));
    EXPECT_EQ(secrets.ClientSecret(old.settings), std::string(OldMailIni::kOldClientSecret));

    secrets.StorePassword(old.settings, "neues Kennwort");
    EXPECT_EQ(ModeOf(old.ini), 0600u);
    EXPECT_EQ(platform::IniFile(old.ini).ReadString("Smtp", "ServerPassword", ""), StoredPassword("neues Kennwort"));
    secrets.StoreClientSecret(old.settings, "neues-Geheimnis");
    EXPECT_EQ(platform::IniFile(old.ini).ReadString("OAuth2", "ClientSecret", ""), std::string("neues-Geheimnis"));

    // The tokens are scrambled like the password, under the login's account.
    secrets.Tokens().Save(LoginSecrets::AccountOf(old.settings), "RefreshToken", "refresh-Xy7");
    EXPECT_EQ(platform::IniFile(old.ini).ReadString("OAuth2", "RefreshToken:erika@example.com@smtp.office365.com", ""),
              StoredPassword("refresh-Xy7"));
    EXPECT_EQ(LoginSecrets(old.ini, nullptr).Tokens().Load(LoginSecrets::AccountOf(old.settings), "RefreshToken"),
              std::optional<std::string>("refresh-Xy7"));
    EXPECT_NE(secrets.PlaceText().find(old.ini), std::string::npos) << secrets.PlaceText();
}

TEST(LoginSecretsTest, AMailIniWithoutASecretFollowsTheUmask)
{
    TempDir folder;
    const std::string ini = folder.Write("Mail.ini", "[Smtp]\nServerUser=erika\n");
    ::chmod(ini.c_str(), 0644);
    Settings settings;
    LoginSecrets(ini, nullptr).StorePassword(settings, "");
    EXPECT_EQ(ModeOf(ini), 0644u);
}

TEST(LoginSecretsTest, WithAKeyringMailIniKeepsNoSecret)
{
    OldMailIni old;
    auto keyring = std::make_unique<MemorySecretStore>();
    MemorySecretStore& kept = *keyring;
    LoginSecrets secrets(old.ini, std::move(keyring));
    EXPECT_TRUE(secrets.InKeyring());
    const std::string account = LoginSecrets::AccountOf(old.settings);

    // The older file's password is still read, until the keyring holds one.
    EXPECT_EQ(secrets.Password(old.settings), std::string(OldMailIni::kOldPassword));
    secrets.StorePassword(old.settings, OldMailIni::kOldPassword);
    secrets.StoreClientSecret(old.settings, OldMailIni::kOldClientSecret);
    secrets.Tokens().Save(account, "RefreshToken", "refresh-Xy7");

    EXPECT_EQ(kept.Load(account, "Password"), std::optional<std::string>(OldMailIni::kOldPassword));
    EXPECT_EQ(kept.Load(account, "ClientSecret"), std::optional<std::string>(OldMailIni::kOldClientSecret));
    EXPECT_EQ(kept.Load(account, "RefreshToken"), std::optional<std::string>("refresh-Xy7"));
    const std::string mail = old.Mail();
    for (const std::string& secret :
         {StoredPassword(OldMailIni::kOldPassword), std::string(OldMailIni::kOldClientSecret),
          std::string("refresh-Xy7"), StoredPassword("refresh-Xy7")})
        EXPECT_TRUE(mail.find(secret) == std::string::npos) << mail.c_str();

    Settings reread;
    reread.iniFileName = old.ini;
    const platform::IniContent content = platform::IniContent::Read(old.ini);
    reread.ReadSmtp(content);
    reread.oauth = ReadOAuthSection(content);
    EXPECT_EQ(secrets.Password(reread), std::string(OldMailIni::kOldPassword));
    EXPECT_EQ(secrets.ClientSecret(reread), std::string(OldMailIni::kOldClientSecret));

    // An emptied password leaves the keyring too.
    secrets.StorePassword(reread, "");
    EXPECT_TRUE(!kept.Load(account, "Password"));
}

// The real Secret Service, on a private bus: an ANSI password with an
// umlaut goes in as UTF-8 and comes back as it was.
TEST(LoginSecretsTest, TheDesktopKeyringKeepsThePassword)
{
    PrivateKeyring keyring;
    if (const std::string failure = keyring.Failure(); !failure.empty())
        GTEST_SKIP() << "No private keyring in this environment: " << failure;
    OldMailIni old;
    const std::string password = "Kennwort-äöü";
    const auto secrets = LoginSecrets::Open(old.ini);
    EXPECT_TRUE(secrets->InKeyring());
    secrets->StorePassword(old.settings, password);
    EXPECT_EQ(platform::IniFile(old.ini).ReadString("Smtp", "ServerPassword", "<absent>"), std::string());
    EXPECT_EQ(LoginSecrets::Open(old.ini)->Password(old.settings), password);
    EXPECT_NE(secrets->PlaceText().find("Schlüsselbund"), std::string::npos) << secrets->PlaceText();
}

} // namespace sendolin::test
