#include "compose/ReplyExplanations.h"

#include "platform/DomainName.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace sendolin {

namespace {

constexpr std::string_view kSendAsDenied =
    "Das angemeldete Postfach darf nicht mit dieser Absenderadresse senden. Tragen Sie im Feld „Von“ die Adresse "
    "des Postfachs ein, mit dem Sie sich anmelden, oder ein Administrator erteilt im Exchange Admin Center unter "
    "Empfänger → Postfächer → (Postfach) → Delegierung die Berechtigung „Senden als“.";

// Microsoft's replies are those of Exchange Online, listed in Microsoft
// Learn: "SMTP AUTH client submission improvements" (the 5.7.139 family and
// 5.7.30), "How to set up a multifunction device or application to send
// email using Microsoft 365" (5.7.57, 5.7.60, 5.7.3), "Enable or disable
// authenticated client SMTP submission (SMTP AUTH) in Exchange Online" (the
// admin centre settings), "Fix error code 5.1.8 in Exchange Online" and the
// SendAsDenied non-delivery report (5.2.252). Google's are from "Gmail SMTP
// errors and codes" (support.google.com/a/answer/3726730) and the app
// password page (support.google.com/accounts/answer/185833). The German
// providers answer a login they do not allow with a plain 535; their own
// help pages name the setting (hilfe.gmx.net and hilfe.web.de "POP3/IMAP
// einschalten", telekom.de "E-Mail-Passwort"), as do Apple's "App-spezifische
// Passwörter" (support.apple.com/102654) and Yahoo's "App-Passwort"
// (help.yahoo.com SLN15241).
constexpr std::array kExplanations = {
    ReplyExplanation{0, "5.7.139", "SmtpClientAuthentication is disabled for the Mailbox", "",
                     "Für dieses Postfach ist die Anmeldung per SMTP in Microsoft 365 ausgeschaltet. Ein "
                     "Administrator schaltet sie im Microsoft 365 Admin Center unter Benutzer → Aktive Benutzer → "
                     "(Postfach) → E-Mail → E-Mail-Apps verwalten mit „Authentifiziertes SMTP“ ein."},
    ReplyExplanation{0, "5.7.139", "SmtpClientAuthentication is disabled", "",
                     "In diesem Microsoft-365-Mandanten ist die Anmeldung per SMTP ausgeschaltet. Ein Administrator "
                     "schaltet sie im Exchange Admin Center unter Einstellungen → E-Mail-Fluss ein (Häkchen bei "
                     "„SMTP AUTH-Protokoll für Ihre Organisation deaktivieren“ entfernen) oder nur für dieses "
                     "Postfach im Microsoft 365 Admin Center unter Benutzer → Aktive Benutzer → (Postfach) → E-Mail "
                     "→ E-Mail-Apps verwalten mit „Authentifiziertes SMTP“."},
    ReplyExplanation{0, "5.7.139", "security defaults", "",
                     "Die Sicherheitsstandards des Microsoft-365-Mandanten lassen keine Anmeldung mit Passwort zu. "
                     "Wählen Sie unter Extras → Optionen den Typ „OAuth 2.0“ mit dem Anbieter Microsoft 365 und "
                     "melden Sie sich mit „Anmelden…“ an."},
    ReplyExplanation{0, "5.7.139", "basic authentication is disabled", "",
                     "Microsoft 365 nimmt für dieses Postfach keine Anmeldung mit Passwort mehr an. Wählen Sie unter "
                     "Extras → Optionen den Typ „OAuth 2.0“ mit dem Anbieter Microsoft 365 und melden Sie sich mit "
                     "„Anmelden…“ an."},
    ReplyExplanation{0, "5.7.139", "", "",
                     "Microsoft 365 hat die Anmeldung abgelehnt. Prüfen Sie unter Extras → Optionen den Kontonamen "
                     "(die vollständige E-Mail-Adresse) und das Passwort; ist für das Konto die mehrstufige "
                     "Anmeldung eingeschaltet, wählen Sie den Typ „OAuth 2.0“ mit dem Anbieter Microsoft 365."},
    ReplyExplanation{0, "5.7.30", "", "",
                     "Microsoft 365 nimmt beim Versand keine Anmeldung mit Passwort an. Wählen Sie unter Extras → "
                     "Optionen den Typ „OAuth 2.0“ mit dem Anbieter Microsoft 365 und melden Sie sich mit "
                     "„Anmelden…“ an."},
    ReplyExplanation{0, "5.7.3", "", "",
                     "Microsoft 365 hat die Anmeldung abgelehnt. Mit Passwort: Prüfen Sie unter Extras → Optionen "
                     "Kontoname (die vollständige E-Mail-Adresse) und Passwort. Mit OAuth 2.0: Die App-Registrierung "
                     "in Microsoft Entra braucht die Berechtigung SMTP.Send (als Anwendung SMTP.SendAsApp), und für "
                     "das Postfach muss im Microsoft 365 Admin Center unter Benutzer → Aktive Benutzer → (Postfach) → "
                     "E-Mail → E-Mail-Apps verwalten „Authentifiziertes SMTP“ eingeschaltet sein."},
    ReplyExplanation{0, "5.7.57", "", "",
                     "Der Server nimmt Nachrichten nur nach einer Anmeldung an. Wählen Sie unter Extras → Optionen "
                     "den Typ „OAuth 2.0“ oder „Simple Login“ und die Verschlüsselung „STARTTLS erforderlich“."},
    ReplyExplanation{0, "", "SendAsDenied", "", kSendAsDenied},
    ReplyExplanation{0, "5.7.60", "", "", kSendAsDenied},
    ReplyExplanation{0, "5.1.8", "", "",
                     "Microsoft 365 hat dieses Postfach für den Versand gesperrt, weil von ihm verdächtige "
                     "Nachrichten ausgingen. Ein Administrator gibt es im Microsoft Defender-Portal unter E-Mail & "
                     "Zusammenarbeit → Überprüfen → Eingeschränkte Entitäten wieder frei; ändern Sie vorher das "
                     "Passwort."},
    ReplyExplanation{0, "5.7.8", "gsmtp", "",
                     "Google nimmt das Passwort des Google-Kontos für SMTP nicht an. Schalten Sie im Google-Konto "
                     "unter Sicherheit die Bestätigung in zwei Schritten ein, erstellen Sie unter "
                     "myaccount.google.com/apppasswords ein App-Passwort und tragen Sie es unter Extras → Optionen "
                     "als Passwort ein."},
    ReplyExplanation{0, "5.7.9", "gsmtp", "",
                     "Google verlangt für SMTP ein App-Passwort. Erstellen Sie es im Google-Konto unter "
                     "myaccount.google.com/apppasswords und tragen Sie es unter Extras → Optionen als Passwort ein."},
    ReplyExplanation{0, "5.7.14", "gsmtp", "",
                     "Google hat die Anmeldung vorsorglich gesperrt. Melden Sie sich einmal im Browser bei Ihrem "
                     "Google-Konto an und bestätigen Sie die Sicherheitswarnung; nutzen Sie danach ein App-Passwort "
                     "(myaccount.google.com/apppasswords)."},
    ReplyExplanation{0, "5.4.5", "gsmtp", "",
                     "Das Konto hat die Höchstzahl der Nachrichten je Tag erreicht, die Google annimmt (bei Gmail "
                     "500, bei Google Workspace 2000). Senden Sie die Nachricht nach 24 Stunden noch einmal."},
    ReplyExplanation{535, "", "", "gmx.net",
                     "GMX nimmt die Anmeldung nicht an. Prüfen Sie unter Extras → Optionen Kontoname (die "
                     "vollständige E-Mail-Adresse) und Passwort, und schalten Sie im GMX-Postfach unter E-Mail → "
                     "Einstellungen → POP3 & IMAP Abruf „Zugriff über POP3 und IMAP erlauben“ ein."},
    ReplyExplanation{535, "", "", "web.de",
                     "WEB.DE nimmt die Anmeldung nicht an. Prüfen Sie unter Extras → Optionen Kontoname (die "
                     "vollständige E-Mail-Adresse) und Passwort, und schalten Sie im WEB.DE-Postfach unter E-Mail → "
                     "Einstellungen → POP3 & IMAP Abruf „Zugriff über POP3 und IMAP erlauben“ ein."},
    ReplyExplanation{535, "", "", "t-online.de",
                     "T-Online nimmt die Anmeldung nicht an. Für Mailprogramme gilt das eigene E-Mail-Passwort, nicht "
                     "das Passwort des Telekom-Logins: Legen Sie es im Telekom Kundencenter unter E-Mail → "
                     "Einstellungen → Passwörter → E-Mail-Passwort fest und tragen Sie es unter Extras → Optionen "
                     "ein."},
    ReplyExplanation{535, "", "", "mail.me.com",
                     "iCloud nimmt das Passwort der Apple-ID für SMTP nicht an. Erstellen Sie unter account.apple.com "
                     "→ Anmeldung und Sicherheit → App-spezifische Passwörter ein Passwort und tragen Sie es unter "
                     "Extras → Optionen ein."},
    ReplyExplanation{535, "", "", "mail.yahoo.com",
                     "Yahoo nimmt das Passwort des Kontos für SMTP nicht an. Erstellen Sie in der Yahoo-"
                     "Kontosicherheit unter „App-Passwort generieren“ ein Passwort und tragen Sie es unter Extras → "
                     "Optionen ein."},
};

bool IsStatusChar(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
}

// The status code stands as a word of its own: "5.7.3" is not found in "5.7.30".
bool HoldsStatus(std::string_view line, std::string_view status)
{
    for (size_t at = line.find(status); at != std::string_view::npos; at = line.find(status, at + 1)) {
        const size_t end = at + status.size();
        const bool startsWord = at == 0 || !IsStatusChar(line[at - 1]);
        const bool endsWord = end == line.size() || !IsStatusChar(line[end]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

bool HoldsText(std::string_view line, std::string_view fragment)
{
    return platform::UpperCase(line).find(platform::UpperCase(fragment)) != std::string::npos;
}

bool Matches(const ReplyExplanation& entry, int code, std::string_view line, std::string_view server)
{
    return (entry.code == 0 || entry.code == code) && (entry.status.empty() || HoldsStatus(line, entry.status)) &&
           (entry.fragment.empty() || HoldsText(line, entry.fragment)) &&
           (entry.server.empty() || platform::IsInDomain(server, entry.server));
}

} // namespace

std::span<const ReplyExplanation> ReplyExplanations()
{
    return kExplanations;
}

std::string_view ExplainReply(int code, std::string_view line, std::string_view server)
{
    const auto found = std::find_if(kExplanations.begin(), kExplanations.end(),
                                    [&](const ReplyExplanation& entry) { return Matches(entry, code, line, server); });
    return found == kExplanations.end() ? std::string_view() : found->text;
}

} // namespace sendolin
