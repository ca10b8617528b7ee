// Where the login's secrets go: the keyring when there is one, with the
// password of an older Mail.ini moved there; otherwise Mail.ini, readable by
// its owner only.
#include "window/AppTests.h"

#include "compose/LoginSecrets.h"
#include "compose/Settings.h"
#include "platform/IniFile.h"
#include "support/MemorySecretStore.h"
#include "support/PrivateKeyring.h"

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
        folder.Write("Mail.ini", "[Smtp]\nServerName=smtp.office365.com\nServerUser=erika@example.com\n"
                                 "ServerPassword=" + StoredPassword(kOldPassword) +
                                     "\n[OAuth2]\nProvider=microsoft\nClientId=app-1\nClientSecret=" +
                                     kOldClientSecret + "\n");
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

class LoginSecretsTest : public QObject {
    Q_OBJECT

private slots:
    void withoutAKeyringTheSecretsStayInMailIniForItsOwnerOnly()
    {
        OldMailIni old;
        LoginSecrets secrets(old.ini, nullptr);
        QVERIFY(!secrets.InKeyring());
        QCOMPARE(secrets.Password(old.settings), std::string(OldMailIni::kOldPassword));
        QCOMPARE(secrets.ClientSecret(old.settings), std::string(OldMailIni::kOldClientSecret));

        secrets.StorePassword(old.settings, "neues Kennwort");
        QCOMPARE(ModeOf(old.ini), 0600u);
        QCOMPARE(platform::IniFile(old.ini).ReadString("Smtp", "ServerPassword", ""),
                 StoredPassword("neues Kennwort"));
        secrets.StoreClientSecret(old.settings, "neues-Geheimnis");
        QCOMPARE(platform::IniFile(old.ini).ReadString("OAuth2", "ClientSecret", ""), std::string("neues-Geheimnis"));

        // The tokens are scrambled like the password, under the login's account.
        secrets.Tokens().Save(LoginSecrets::AccountOf(old.settings), "RefreshToken", "refresh-Xy7");
        QCOMPARE(platform::IniFile(old.ini).ReadString("OAuth2", "RefreshToken:erika@example.com@smtp.office365.com", ""),
                 StoredPassword("refresh-Xy7"));
        QCOMPARE(LoginSecrets(old.ini, nullptr).Tokens().Load(LoginSecrets::AccountOf(old.settings), "RefreshToken"),
                 std::optional<std::string>("refresh-Xy7"));
        QVERIFY(ToQString(secrets.PlaceText()).contains(QString::fromStdString(old.ini)));
    }

    void aMailIniWithoutASecretFollowsTheUmask()
    {
        TempDir folder;
        const std::string ini = folder.Write("Mail.ini", "[Smtp]\nServerUser=erika\n");
        ::chmod(ini.c_str(), 0644);
        Settings settings;
        LoginSecrets(ini, nullptr).StorePassword(settings, "");
        QCOMPARE(ModeOf(ini), 0644u);
    }

    void withAKeyringMailIniKeepsNoSecret()
    {
        OldMailIni old;
        auto keyring = std::make_unique<MemorySecretStore>();
        MemorySecretStore& kept = *keyring;
        LoginSecrets secrets(old.ini, std::move(keyring));
        QVERIFY(secrets.InKeyring());
        const std::string account = LoginSecrets::AccountOf(old.settings);

        // The older file's password is still read, until the keyring holds one.
        QCOMPARE(secrets.Password(old.settings), std::string(OldMailIni::kOldPassword));
        secrets.StorePassword(old.settings, OldMailIni::kOldPassword);
        secrets.StoreClientSecret(old.settings, OldMailIni::kOldClientSecret);
        secrets.Tokens().Save(account, "RefreshToken", "refresh-Xy7");

        QCOMPARE(kept.Load(account, "Password"), std::optional<std::string>(OldMailIni::kOldPassword));
        QCOMPARE(kept.Load(account, "ClientSecret"), std::optional<std::string>(OldMailIni::kOldClientSecret));
        QCOMPARE(kept.Load(account, "RefreshToken"), std::optional<std::string>("refresh-Xy7"));
        const std::string mail = old.Mail();
        for (const std::string& secret : {StoredPassword(OldMailIni::kOldPassword),
                                          std::string(OldMailIni::kOldClientSecret), std::string("refresh-Xy7"),
                                          StoredPassword("refresh-Xy7")})
            QVERIFY2(mail.find(secret) == std::string::npos, mail.c_str());

        Settings reread;
        reread.iniFileName = old.ini;
        const platform::IniContent content = platform::IniContent::Read(old.ini);
        reread.ReadSmtp(content);
        reread.oauth = ReadOAuthSection(content);
        QCOMPARE(secrets.Password(reread), std::string(OldMailIni::kOldPassword));
        QCOMPARE(secrets.ClientSecret(reread), std::string(OldMailIni::kOldClientSecret));

        // An emptied password leaves the keyring too.
        secrets.StorePassword(reread, "");
        QVERIFY(!kept.Load(account, "Password"));
    }

    // The real Secret Service, on a private bus: an ANSI password with an
    // umlaut goes in as UTF-8 and comes back as it was.
    void theDesktopKeyringKeepsThePassword()
    {
        PrivateKeyring keyring;
        if (const std::string failure = keyring.Failure(); !failure.empty())
            QSKIP(("No private keyring in this environment: " + failure).c_str());
        OldMailIni old;
        const std::string password = "Kennwort-äöü";
        const auto secrets = LoginSecrets::Open(old.ini);
        QVERIFY(secrets->InKeyring());
        secrets->StorePassword(old.settings, password);
        QCOMPARE(platform::IniFile(old.ini).ReadString("Smtp", "ServerPassword", "<absent>"), std::string());
        QCOMPARE(LoginSecrets::Open(old.ini)->Password(old.settings), password);
        QVERIFY(ToQString(secrets->PlaceText()).contains(QStringLiteral("Schlüsselbund")));
    }
};

static RegisterAppTest<LoginSecretsTest> registerLoginSecrets("LoginSecrets");

} // namespace sendolin::test

#include "LoginSecretsTest.moc"
