#include "compose/ExitCode.h"

namespace sendolin {

namespace {

struct ExitClass {
    FailureKind kind;
    int code;
    std::string_view name;
    std::string_view meaning;
};

// The numbers of sysexits.h: 64 EX_USAGE, 65 EX_DATAERR, 66 EX_NOINPUT,
// 67 EX_NOUSER, 68 EX_NOHOST, 69 EX_UNAVAILABLE, 75 EX_TEMPFAIL,
// 77 EX_NOPERM, 78 EX_CONFIG. Security and a refused message have none
// that fits and take the next free numbers.
constexpr ExitClass kClasses[] = {
    {FailureKind::Other, 1, "other", "anderer Fehler"},
    {FailureKind::Usage, 64, "usage", "Aufruf fehlerhaft (Option, Wert)"},
    {FailureKind::InputData, 65, "input-data", "Eingabe ungültig (Adresse, Nachrichtendatei, Kopfzeile)"},
    {FailureKind::InputFile, 66, "input-file", "Datei fehlt oder ist nicht lesbar (Text, Anlage, Liste)"},
    {FailureKind::AddressRefused, 67, "address-refused", "Empfänger oder Absender vom Server abgelehnt"},
    {FailureKind::ServerName, 68, "server-name", "Servername unbekannt"},
    {FailureKind::Connection, 69, "connection", "Server nicht erreichbar (abgelehnt, Zeitüberschreitung)"},
    {FailureKind::Temporary, 75, "temporary", "vorübergehender Fehler (4xx, Verbindung abgebrochen)"},
    {FailureKind::SignIn, 77, "sign-in", "Anmeldung abgelehnt"},
    {FailureKind::Configuration, 78, "configuration", "Einstellungen in Mail.ini ungültig"},
    {FailureKind::Security, 79, "security", "TLS oder Zertifikat"},
    {FailureKind::MessageRefused, 80, "message-refused", "Nachricht vom Server abgelehnt (Größe, Inhalt)"},
};

const ExitClass& ClassOf(FailureKind kind)
{
    for (const ExitClass& c : kClasses)
        if (c.kind == kind)
            return c;
    return kClasses[0];
}

} // namespace

int ExitCodeOf(FailureKind kind)
{
    return ClassOf(kind).code;
}

FailureKind KindOfFailure(const std::exception& failure)
{
    const auto* error = dynamic_cast<const Error*>(&failure);
    return error != nullptr ? error->Kind() : FailureKind::Other;
}

std::string_view FailureKindName(FailureKind kind)
{
    return ClassOf(kind).name;
}

bool IsWorthRetrying(FailureKind kind)
{
    return kind == FailureKind::Temporary || kind == FailureKind::Connection;
}

std::string ExitCodeTable()
{
    std::string table = "Rückgabewerte (nach sysexits.h, wo einer passt):\n"
                        "   0  versendet (oder mit /EML: geschrieben)\n"
                        "   2  nichts versendet (kein Empfänger; ohne Anzeige kein /sofort)\n";
    for (const ExitClass& c : kClasses) {
        const std::string code = std::to_string(c.code);
        table += std::string(4 - code.size(), ' ') + code + "  " + std::string(c.meaning) + "\n";
    }
    return table;
}

} // namespace sendolin
