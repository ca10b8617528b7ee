#include "compose/MailProviders.h"

#include "platform/DomainName.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>

namespace sendolin {

namespace {

using oauth::Provider;

constexpr std::string_view kFullAddress = "die vollständige E-Mail-Adresse";

// Each entry follows the provider's own help page on setting up a mail
// program, named in the comment above it. Where a provider offers both
// submission ports, the one its page lists first is taken.
constexpr std::array kProviders = {
    // hilfe.gmx.net: "IMAP-Serverdaten" and "POP3/IMAP einschalten".
    MailProvider{"GMX", "gmx.de gmx.net gmx.at gmx.ch gmx.com", "mail.gmx.net", 587, TlsMode::StartTlsRequired,
                 LoginType::Password, Provider::Custom, "", kFullAddress, false,
                 "Das Passwort des GMX-Postfachs (mit Zwei-Faktor-Authentifizierung ein anwendungsspezifisches "
                 "Passwort). Vorher im Postfach unter E-Mail → Einstellungen → POP3 & IMAP Abruf „Zugriff über "
                 "POP3 und IMAP erlauben“ einschalten."},
    // hilfe.web.de: "IMAP-Serverdaten" and "POP3/IMAP einschalten".
    MailProvider{"WEB.DE", "web.de", "smtp.web.de", 587, TlsMode::StartTlsRequired, LoginType::Password,
                 Provider::Custom, "", kFullAddress, false,
                 "Das Passwort des WEB.DE-Postfachs (mit Zwei-Faktor-Authentifizierung ein anwendungsspezifisches "
                 "Passwort). Vorher im Postfach unter E-Mail → Einstellungen → POP3 & IMAP Abruf „Zugriff über "
                 "POP3 und IMAP erlauben“ einschalten."},
    // telekom.de/hilfe: "Posteingangsserver und Postausgangsserver" and
    // "E-Mail-Passwort einrichten".
    MailProvider{"T-Online", "t-online.de magenta.de", "securesmtp.t-online.de", 465, TlsMode::Implicit,
                 LoginType::Password, Provider::Custom, "", kFullAddress, true,
                 "Das E-Mail-Passwort, nicht das Passwort des Telekom-Logins: im Telekom Kundencenter unter E-Mail "
                 "→ Einstellungen → Passwörter → E-Mail-Passwort festlegen."},
    // ionos.de/hilfe: "Serverinformationen für IMAP, POP3 und SMTP".
    MailProvider{"IONOS", "", "smtp.ionos.de", 587, TlsMode::StartTlsRequired, LoginType::Password, Provider::Custom,
                 "", kFullAddress, false,
                 "Das Passwort des E-Mail-Postfachs, wie es im IONOS Kundenbereich unter E-Mail festgelegt ist."},
    // strato.de/faq: "Mit welchen Serverdaten kann ich meine E-Mails abrufen
    // und versenden?"
    MailProvider{"Strato", "", "smtp.strato.de", 465, TlsMode::Implicit, LoginType::Password, Provider::Custom, "",
                 kFullAddress, false,
                 "Das Passwort des E-Mail-Postfachs, wie es im STRATO Kunden-Login unter E-Mail festgelegt ist."},
    // posteo.de/hilfe: "Wie lauten die Serverdaten von Posteo?"
    MailProvider{"Posteo", "posteo.de posteo.net posteo.at posteo.ch posteo.eu posteo.org", "posteo.de", 587,
                 TlsMode::StartTlsRequired, LoginType::Password, Provider::Custom, "",
                 "die vollständige E-Mail-Adresse oder ein Alias", false, "Das Passwort des Posteo-Kontos."},
    // kb.mailbox.org: "Einrichtung von E-Mail-Programmen: Serverdaten".
    MailProvider{"mailbox.org", "mailbox.org", "smtp.mailbox.org", 465, TlsMode::Implicit, LoginType::Password,
                 Provider::Custom, "", kFullAddress, false,
                 "Das Passwort des mailbox.org-Kontos (mit Zwei-Faktor-Authentifizierung ein App-Passwort aus "
                 "Einstellungen → Sicherheit)."},
    // support.microsoft.com: "POP-, IMAP- und SMTP-Einstellungen für
    // Outlook.com". Private Microsoft accounts sign in with OAuth 2.0 only,
    // through the "consumers" tenant.
    MailProvider{"Outlook.com", "outlook.com outlook.de hotmail.com hotmail.de live.com live.de msn.com",
                 "smtp-mail.outlook.com", 587, TlsMode::StartTlsRequired, LoginType::OAuth, Provider::Microsoft,
                 "consumers", kFullAddress, false,
                 "Kein Passwort: Outlook.com nimmt nur die Anmeldung mit OAuth 2.0 an (Anbieter Microsoft 365, "
                 "Mandant „consumers“, danach „Anmelden…“)."},
    // help.yahoo.com: "IMAP server settings for Yahoo Mail" (SLN4075) and
    // "Generate and manage app passwords" (SLN15241).
    MailProvider{"Yahoo", "yahoo.com yahoo.de ymail.com rocketmail.com", "smtp.mail.yahoo.com", 465, TlsMode::Implicit,
                 LoginType::Password, Provider::Custom, "", kFullAddress, true,
                 "Ein App-Passwort: in der Yahoo-Kontosicherheit unter „App-Passwort generieren“ erstellen."},
    // support.apple.com: "Einstellungen des E-Mail-Servers für iCloud Mail"
    // (102525) and "App-spezifische Passwörter" (102654).
    MailProvider{"iCloud", "icloud.com me.com mac.com", "smtp.mail.me.com", 587, TlsMode::StartTlsRequired,
                 LoginType::Password, Provider::Custom, "", kFullAddress, true,
                 "Ein app-spezifisches Passwort: unter account.apple.com → Anmeldung und Sicherheit → "
                 "App-spezifische Passwörter erstellen."},
    // learn.microsoft.com: "How to set up a multifunction device or
    // application to send email using Microsoft 365" (SMTP AUTH client
    // submission) and "Authenticate an IMAP, POP or SMTP connection using
    // OAuth".
    MailProvider{"Microsoft 365", "onmicrosoft.com", "smtp.office365.com", 587, TlsMode::StartTlsRequired,
                 LoginType::OAuth, Provider::Microsoft, "organizations", kFullAddress, false,
                 "Kein Passwort: Anmeldung mit OAuth 2.0 (eine App-Registrierung mit der Berechtigung SMTP.Send, "
                 "danach „Anmelden…“); für das Postfach muss „Authentifiziertes SMTP“ eingeschaltet sein."},
    // support.google.com/mail: "Gmail-Nachrichten in anderen E-Mail-Clients
    // lesen" (7126229) and "Mit App-Passwörtern anmelden" (185833).
    MailProvider{"Google", "gmail.com googlemail.com", "smtp.gmail.com", 465, TlsMode::Implicit, LoginType::Password,
                 Provider::Custom, "", kFullAddress, true,
                 "Ein App-Passwort: Bestätigung in zwei Schritten einschalten, dann unter "
                 "myaccount.google.com/apppasswords erstellen. Oder Typ „OAuth 2.0“ mit dem Anbieter Google."},
};

// The domain is the sender's or lies above it: "onmicrosoft.com" serves
// "contoso.onmicrosoft.com".
bool Serves(std::string_view domains, std::string_view domain)
{
    while (!domains.empty()) {
        const size_t blank = domains.find(' ');
        if (platform::IsInDomain(domain, domains.substr(0, blank)))
            return true;
        domains = blank == std::string_view::npos ? std::string_view() : domains.substr(blank + 1);
    }
    return false;
}

} // namespace

std::span<const MailProvider> MailProviders()
{
    return kProviders;
}

const MailProvider* MailProviderOfAddress(std::string_view address)
{
    const size_t at = address.rfind('@');
    if (at == std::string_view::npos)
        return nullptr;
    const std::string_view domain = platform::Trim(address.substr(at + 1));
    if (domain.empty())
        return nullptr;
    const auto found = std::find_if(kProviders.begin(), kProviders.end(), [domain](const MailProvider& provider) {
        return Serves(provider.domains, domain);
    });
    return found == kProviders.end() ? nullptr : &*found;
}

const MailProvider* MailProviderOfServer(std::string_view server)
{
    const std::string_view name = platform::Trim(server);
    const auto found = std::find_if(kProviders.begin(), kProviders.end(), [name](const MailProvider& provider) {
        return platform::SameText(provider.server, name);
    });
    return found == kProviders.end() ? nullptr : &*found;
}

} // namespace sendolin
