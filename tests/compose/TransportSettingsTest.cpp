// The transport of Mail.ini and the scope its sign-in asks for.
#include "compose/Settings.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace sendolin::test {
namespace {

TEST(TransportSettingsTest, ReadsTheTransportAndAsksForItsScope)
{
    const struct {
        std::string smtp;
        std::string oauth;
        MailTransport transport;
        std::string scope;
    } cases[] = {
        {"", "Provider=microsoft", MailTransport::Smtp, "https://outlook.office.com/SMTP.Send offline_access"},
        {"Versand=SMTP", "Provider=google", MailTransport::Smtp, "https://mail.google.com/"},
        {"Versand=graph", "Provider=microsoft", MailTransport::Graph,
         "https://graph.microsoft.com/Mail.Send offline_access"},
        {"Versand= Graph ", "Provider=microsoft\nFlow=client", MailTransport::Graph,
         "https://graph.microsoft.com/.default"},
        {"Versand=GMAIL", "Provider=google", MailTransport::Gmail, "https://www.googleapis.com/auth/gmail.send"},
        // A scope of the file's own, and a provider of the user's own, keep theirs.
        {"Versand=Graph", "Provider=microsoft\nScope=https://graph.microsoft.com/Mail.Send", MailTransport::Graph,
         "https://graph.microsoft.com/Mail.Send"},
        {"Versand=Gmail", "Provider=custom\nScope=mail.send\nTokenUrl=https://127.0.0.1/token", MailTransport::Gmail,
         "mail.send"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smtp + " / " + c.oauth);
        TempDir folder;
        const std::string file =
            folder.Write("Mail.ini", "[Smtp]\n" + c.smtp + "\n[OAuth2]\nClientId=app\n" + c.oauth + "\n");
        const platform::IniContent ini = platform::IniContent::Read(file);
        Settings settings;
        settings.ReadSmtp(ini);
        EXPECT_EQ(settings.Transport(), c.transport);
        const auto oauth = ReadOAuthSection(ini);
        ASSERT_TRUE(oauth.has_value());
        EXPECT_EQ(oauth->scope, c.scope);
    }
}

TEST(TransportSettingsTest, NamesEachTransportAsMailIniHoldsIt)
{
    for (MailTransport transport : {MailTransport::Smtp, MailTransport::Graph, MailTransport::Gmail})
        EXPECT_EQ(TransportFromName(NameOf(transport)), transport);
    EXPECT_EQ(TransportFromName("Exchange"), std::nullopt);
}

} // namespace
} // namespace sendolin::test
