// The providers' refusals as their servers word them, and the setting each
// explanation names.
#include "compose/ReplyExplanations.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sendolin::test {

namespace {

struct ReplyCase {
    const char* name;
    int code;
    const char* line;
    const char* server;
    const char* named; // a text the explanation holds; nullptr: no explanation
};

} // namespace

TEST(ReplyExplanationsTest, EachKnownRefusalNamesItsSetting)
{
    const ReplyCase cases[] = {
        {"SMTP AUTH off for the mailbox", 535,
         "535 5.7.139 Authentication unsuccessful, SmtpClientAuthentication is disabled for the Mailbox. Visit "
         "https://aka.ms/smtp_auth_disabled for more information. [AM0PR02CA0001.eurprd02.prod.outlook.com]",
         "smtp.office365.com", "E-Mail-Apps verwalten mit „Authentifiziertes SMTP“ ein."},
        {"SMTP AUTH off for the tenant", 535,
         "535 5.7.139 Authentication unsuccessful, SmtpClientAuthentication is disabled for the Tenant. Visit "
         "https://aka.ms/smtp_auth_disabled for more information.",
         "smtp.office365.com", "Einstellungen → E-Mail-Fluss"},
        {"security defaults", 535,
         "535 5.7.139 Authentication unsuccessful, user is locked by your organization's security defaults policy. "
         "Contact your administrator.",
         "smtp.office365.com", "Sicherheitsstandards"},
        {"basic authentication off", 535, "535 5.7.139 Authentication unsuccessful, basic authentication is disabled.",
         "smtp.office365.com", "den Typ „OAuth 2.0“ mit dem Anbieter Microsoft 365"},
        {"Microsoft 365 credentials wrong", 535,
         "535 5.7.139 Authentication unsuccessful, the user credentials were incorrect. [FR0P281CA0001]",
         "smtp.office365.com", "den Kontonamen (die vollständige E-Mail-Adresse)"},
        {"no basic authentication for submission", 550,
         "550 5.7.30 Basic authentication is not supported for Client Submission.", "smtp.office365.com",
         "keine Anmeldung mit Passwort an"},
        {"token without SMTP.Send", 535,
         "535 5.7.3 Authentication unsuccessful [BN6PR03CA0021.namprd03.prod.outlook.com]", "smtp.office365.com",
         "SMTP.Send (als Anwendung SMTP.SendAsApp)"},
        {"not authenticated", 530,
         "530 5.7.57 Client not authenticated to send mail. [BN1P110CA0052.NAMP110.PROD.OUTLOOK.COM]",
         "smtp.office365.com", "nur nach einer Anmeldung"},
        {"send as denied", 554,
         "554 5.2.252 SendAsDenied; max@contoso.com not allowed to send as info@contoso.com; "
         "STOREDRV.Submission.Exception:SendAsDeniedException.MapiExceptionSendAsDenied",
         "smtp.office365.com", "Berechtigung „Senden als“"},
        {"send as denied, older wording", 554,
         "554 5.2.0 STOREDRV.Submission.Exception:SendAsDeniedException.MapiExceptionSendAsDenied; Failed to "
         "process message due to a permanent exception",
         "smtp-mail.outlook.com", "Berechtigung „Senden als“"},
        {"no permission to send as", 550, "550 5.7.60 SMTP; Client does not have permissions to send as this sender",
         "smtp.office365.com", "Berechtigung „Senden als“"},
        {"restricted sender", 550, "550 5.1.8 Access denied, bad outbound sender. AS(42004)", "smtp.office365.com",
         "Eingeschränkte Entitäten"},
        {"Gmail password", 535,
         "535 5.7.8  https://support.google.com/mail/?p=BadCredentials d2-20020a05600c1d0200b0040c - gsmtp",
         "smtp.gmail.com", "myaccount.google.com/apppasswords ein App-Passwort"},
        {"Gmail app password required", 534,
         "534 5.7.9  https://support.google.com/mail/?p=InvalidSecondFactor h5sm1203 - gsmtp", "smtp.gmail.com",
         "verlangt für SMTP ein App-Passwort"},
        {"Gmail web login", 534, "534 5.7.14  https://support.google.com/mail/answer/78754 a1sm4 - gsmtp",
         "smtp.gmail.com", "im Browser"},
        {"Gmail daily limit", 550, "550 5.4.5 Daily user sending limit exceeded. a1sm4 - gsmtp", "smtp.gmail.com",
         "nach 24 Stunden"},
        {"GMX", 535, "535 Authentication credentials invalid", "mail.gmx.net",
         "GMX-Postfach unter E-Mail → Einstellungen → POP3 & IMAP Abruf"},
        {"WEB.DE", 535, "535 Authentication credentials invalid", "SMTP.WEB.DE", "WEB.DE-Postfach"},
        {"T-Online", 535, "535 5.7.8 Authentication failed", "securesmtp.t-online.de", "E-Mail-Passwort"},
        {"iCloud", 535, "535 5.7.8 Error: authentication failed: bad user name or password", "smtp.mail.me.com",
         "App-spezifische Passwörter"},
        {"Yahoo", 535, "535 5.7.0 (#AUTH005) Too many bad auth attempts.", "smtp.mail.yahoo.com",
         "„App-Passwort generieren“"},
        // The same codes from other servers say nothing of these providers.
        {"Postfix's refused login", 535, "535 5.7.8 Error: authentication failed: authentication failure",
         "mail.example.com", nullptr},
        {"a status that only begins alike", 550, "550 5.7.31 Policy violation", "smtp.office365.com", nullptr},
        {"a domain that only ends alike", 535, "535 Authentication credentials invalid", "mail.notgmx.net", nullptr},
        {"another refusal from GMX", 550, "550 Requested action not taken: mailbox unavailable", "mail.gmx.net",
         nullptr},
    };
    std::set<std::string_view> shown;
    for (const ReplyCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string_view explanation = ExplainReply(row.code, row.line, row.server);
        if (row.named == nullptr) {
            EXPECT_EQ(explanation, "");
            continue;
        }
        EXPECT_NE(explanation.find(row.named), std::string_view::npos) << explanation;
        shown.insert(explanation);
    }
    // No explanation is hidden behind a wider one before it.
    std::set<std::string_view> every;
    for (const ReplyExplanation& entry : ReplyExplanations())
        every.insert(entry.text);
    EXPECT_EQ(shown, every);
}

} // namespace sendolin::test
