// The providers chosen from a sender's address, and the settings each fills in.
#include "compose/MailProviders.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sendolin::test {

namespace {

struct AddressCase {
    const char* address;
    const char* provider; // nullptr: none
    const char* server;
    int port;
    TlsMode security;
    LoginType login;
};

} // namespace

TEST(MailProvidersTest, TheSendersDomainChoosesTheProvidersSettings)
{
    using enum TlsMode;
    const AddressCase cases[] = {
        {"max@gmx.de", "GMX", "mail.gmx.net", 587, StartTlsRequired, LoginType::Password},
        {"Max@GMX.NET", "GMX", "mail.gmx.net", 587, StartTlsRequired, LoginType::Password},
        {"erika@web.de", "WEB.DE", "smtp.web.de", 587, StartTlsRequired, LoginType::Password},
        {"erika@magenta.de", "T-Online", "securesmtp.t-online.de", 465, Implicit, LoginType::Password},
        {"erika@posteo.net", "Posteo", "posteo.de", 587, StartTlsRequired, LoginType::Password},
        {"erika@mailbox.org", "mailbox.org", "smtp.mailbox.org", 465, Implicit, LoginType::Password},
        {"erika@hotmail.de", "Outlook.com", "smtp-mail.outlook.com", 587, StartTlsRequired, LoginType::OAuth},
        {"erika@yahoo.de", "Yahoo", "smtp.mail.yahoo.com", 465, Implicit, LoginType::Password},
        {"erika@me.com", "iCloud", "smtp.mail.me.com", 587, StartTlsRequired, LoginType::Password},
        {"erika@contoso.onmicrosoft.com", "Microsoft 365", "smtp.office365.com", 587, StartTlsRequired,
         LoginType::OAuth},
        {"erika@googlemail.com ", "Google", "smtp.gmail.com", 465, Implicit, LoginType::Password},
        {"erika@firma.de", nullptr, "", 0, None, LoginType::None},
        {"erika@notgmx.de", nullptr, "", 0, None, LoginType::None},
        {"erika@", nullptr, "", 0, None, LoginType::None},
        {"ohne-klammeraffe", nullptr, "", 0, None, LoginType::None},
    };
    for (const AddressCase& row : cases) {
        SCOPED_TRACE(row.address);
        const MailProvider* provider = MailProviderOfAddress(row.address);
        if (row.provider == nullptr) {
            EXPECT_EQ(provider, nullptr);
            continue;
        }
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->name, row.provider);
        EXPECT_EQ(provider->server, row.server);
        EXPECT_EQ(provider->port, row.port);
        EXPECT_EQ(provider->security, row.security);
        EXPECT_EQ(provider->login, row.login);
    }
}

// The port and the encryption belong together (RFC 8314, section 3: 465 is
// TLS from the first byte; 587 submission with STARTTLS), an OAuth login
// names whose sign-in it is, and whoever needs a password of its own says
// where it is made.
TEST(MailProvidersTest, EveryEntryHoldsTogether)
{
    std::set<std::string_view> names;
    for (const MailProvider& provider : MailProviders()) {
        SCOPED_TRACE(std::string(provider.name));
        EXPECT_TRUE(names.insert(provider.name).second);
        EXPECT_EQ(provider.security, provider.port == 465 ? TlsMode::Implicit : TlsMode::StartTlsRequired);
        EXPECT_EQ(provider.login == LoginType::OAuth, provider.oauthProvider != oauth::Provider::Custom);
        EXPECT_EQ(provider.login == LoginType::OAuth, !provider.tenant.empty());
        EXPECT_FALSE(provider.loginName.empty());
        EXPECT_FALSE(provider.passwordNote.empty());
        EXPECT_EQ(MailProviderOfServer(provider.server), &provider);
    }
    const std::set<std::string_view> offered = {"GMX",    "WEB.DE", "T-Online",      "IONOS",
                                                "Strato", "Posteo", "mailbox.org",   "Outlook.com",
                                                "Yahoo",  "iCloud", "Microsoft 365", "Google"};
    EXPECT_EQ(names, offered);
    EXPECT_EQ(MailProviderOfServer(" SMTP.GMAIL.COM"), MailProviderOfAddress("erika@gmail.com"));
    EXPECT_EQ(MailProviderOfServer("smtp.example.com"), nullptr);
}

} // namespace sendolin::test
