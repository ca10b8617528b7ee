// The line below a failed send's message that says what to check.
#include "compose/FailureHint.h"
#include "compose/Settings.h"
#include "compose/UserDialogs.h"
#include "net/NetworkError.h"
#include "net/TlsError.h"
#include "smtp/SecurityPolicyError.h"
#include "smtp/SmtpReplyError.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace sendolin::test {

namespace {

using MakeFailure = std::function<std::unique_ptr<std::exception>()>;

template <class Failure, class... Args>
MakeFailure Make(Args... args)
{
    return [=] { return std::make_unique<Failure>(args...); };
}

struct HintCase {
    const char* name;
    MakeFailure failure;
    const char* hint; // UTF-8; empty: none
};

} // namespace

TEST(FailureHintTest, EachFailureAUserCanActOnGetsItsLine)
{
    Settings settings;
    settings.serverName = "mail.example.com";
    settings.serverPort = 587;
    const HintCase cases[] = {
        {"refused connection", Make<NetworkError>(NetError::ConnectionRefused),
         "Der Server mail.example.com:587 nimmt keine Verbindung an. Prüfen Sie Server und Port unter Extras → "
         "Optionen."},
        {"unknown host", Make<NetworkError>(NetError::HostNotFound),
         "Der Server mail.example.com:587 ist nicht bekannt. Prüfen Sie den Servernamen unter Extras → Optionen."},
        {"time-out", Make<NetworkError>(NetError::TimedOut),
         "Der Server mail.example.com:587 hat nicht rechtzeitig geantwortet. Prüfen Sie Server und Port unter "
         "Extras → Optionen."},
        {"unreachable", Make<NetworkError>(NetError::HostUnreachable),
         "Der Server mail.example.com:587 ist nicht erreichbar. Prüfen Sie die Netzwerkverbindung und den "
         "Servernamen unter Extras → Optionen."},
        {"other socket failure", Make<NetworkError>(NetError::ConnectionReset), ""},
        {"certificate", Make<TlsError>(TlsFailure::SelfSigned, std::string_view()),
         "Dem Zertifikat des Servers mail.example.com:587 wird nicht vertraut. Prüfen Sie den Servernamen unter "
         "Extras → Optionen."},
        {"handshake", Make<TlsError>(TlsFailure::Handshake, std::string_view("wrong version number")),
         "Mit dem Server mail.example.com:587 kam keine verschlüsselte Verbindung zustande. Prüfen Sie Port und "
         "Verschlüsselung (465: SSL/TLS, 587: STARTTLS) unter Extras → Optionen."},
        {"refused login",
         Make<SmtpReplyError>(Reply{535, {std::string("535 5.7.8 Authentication credentials invalid")}}),
         "Der Server mail.example.com:587 hat die Anmeldung abgelehnt. Prüfen Sie Anmeldetyp, Kontoname und "
         "Passwort unter Extras → Optionen."},
        {"refused recipient",
         Make<SmtpReplyError>(Reply{550,
                                    {std::string("550 5.1.1 <max@example.com>: Recipient "
                                                 "address rejected")}}),
         "Der Server mail.example.com:587 hat eine Adresse abgelehnt. Prüfen Sie die Empfänger und die "
         "Absenderadresse."},
        {"refused address without enhanced code", Make<SmtpReplyError>(Reply{553, {std::string("553 no such user")}}),
         "Der Server mail.example.com:587 hat eine Adresse abgelehnt. Prüfen Sie die Empfänger und die "
         "Absenderadresse."},
        {"a provider's known refusal",
         Make<SmtpReplyError>(
             Reply{550, {std::string("550 5.7.30 Basic authentication is not supported for Client Submission.")}}),
         "Microsoft 365 nimmt beim Versand keine Anmeldung mit Passwort an. Wählen Sie unter Extras → Optionen den "
         "Typ „OAuth 2.0“ mit dem Anbieter Microsoft 365 und melden Sie sich mit „Anmelden…“ an."},
        {"refused content", Make<SmtpReplyError>(Reply{550, {std::string("550 5.7.1 Message rejected as spam")}}), ""},
        {"server busy", Make<SmtpReplyError>(Reply{421, {std::string("421 try again later")}}), ""},
        {"any other error", Make<Error>(std::string("Datei nicht gefunden")), ""},
    };
    for (const HintCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<std::exception> failure = row.failure();
        EXPECT_EQ(FailureHint(*failure, settings), row.hint);
        const std::string text = FailureText(*failure, settings);
        const std::string shown = ErrorBoxText(failure->what());
        EXPECT_EQ(text, *row.hint ? shown + "\n" + row.hint : shown);
    }
}

// Text from outside in a failure: the server's reply line, its refusal of
// STARTTLS, the TLS layer's detail. Escaped and cut wherever it is shown, so
// that it can neither steer the terminal nor fill it.
TEST(FailureHintTest, TextFromOutsideIsShownEscapedAndCut)
{
    Settings settings;
    settings.serverName = "mail.example.com";
    const std::string hostile = "\x1B]0;PWNED\x07\x1B[2J" + std::string(60 * 1024, 'x');
    const std::string escaped = "\\x1B]0;PWNED\\x07\\x1B[2Jxxx";
    const struct {
        const char* name;
        MakeFailure failure;
        const char* textStart;
    } cases[] = {
        {"reply line", Make<SmtpReplyError>(Reply{554, {"554 " + hostile}}), "554 "},
        {"STARTTLS refusal", Make<SecurityPolicyError>(SecurityFailure::EncryptionRequired, "454 " + hostile),
         "Der Server hat die Verschlüsselung (STARTTLS) abgelehnt (454 "},
        {"TLS detail", Make<TlsError>(TlsFailure::Handshake, std::string_view(hostile)),
         "Die verschlüsselte Verbindung konnte nicht aufgebaut werden: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = FailureText(*c.failure(), settings);
        EXPECT_TRUE(text.starts_with(c.textStart + escaped)) << text;
        EXPECT_EQ(text.find('\x1B'), std::string::npos);
        EXPECT_NE(text.find("xxx…"), std::string::npos);
        EXPECT_LT(text.size(), 1000u);
    }
    // What the log records is the message itself: safe from the start where
    // the error is made in this program.
    const SmtpReplyError reply(Reply{554, {"554 " + hostile}});
    EXPECT_TRUE(std::string(reply.what()).starts_with("554 " + escaped));
    EXPECT_TRUE(std::string(reply.what()).ends_with("xxx…"));
}

TEST(FailureHintTest, AnIpv6ServerStandsInBrackets)
{
    Settings settings;
    settings.serverName = "::1";
    settings.serverPort = 25;
    const NetworkError refused(NetError::ConnectionRefused);
    const std::string hint = FailureHint(refused, settings);
    EXPECT_TRUE(hint.starts_with("Der Server [::1]:25 nimmt")) << hint;
}

} // namespace sendolin::test
