#include "compose/CommandLine.h"

#include "compose/ExitCode.h"
#include "compose/OptionFile.h"
#include "mail/TextUtil.h"
#include "platform/Charsets.h"
#include "platform/CodePage.h"
#include "platform/Convert.h"
#include "platform/Error.h"

#include <algorithm>
#include <string_view>

namespace sendolin {

namespace {

// How deep option files may name further option files: enough for a file
// of common options inside a job's file, and an end to a file naming itself.
constexpr int kMaxOptionFileDepth = 4;

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// A text value as UTF-8: a script written in a code page hands over its
// bytes, which are read in the code page, as body files are. File paths stay
// the bytes the file system knows them by.
std::string TextValue(std::string_view value)
{
    value = Trim(value);
    return platform::IsValidUtf8(value) ? std::string(value) : platform::AnsiToUtf8(value);
}

[[noreturn]] void RefuseValue(std::string_view option, std::string_view value, std::string_view why)
{
    throw Error("Die Angabe „" + std::string(option) + std::string(value) + "“ ist ungültig: " + std::string(why),
                FailureKind::Usage);
}

// A recipient field: the addresses as given, or, after "@", those of the
// file, one a line.
std::string AddressesValue(std::string_view value)
{
    const std::string text = TextValue(value);
    if (text.empty() || text.front() != '@')
        return text;
    std::string joined;
    for (const std::string& line : ReadOptionLines(text.substr(1)))
        joined += (joined.empty() ? "" : ", ") + line;
    return joined;
}

// The fields the program writes itself, which an extra field must not
// repeat or contradict (RFC 5322, section 3.6: each at most once).
bool IsOwnField(std::string_view name)
{
    static constexpr std::string_view kOwn[] = {
        "From",       "Sender",    "Reply-To", "To",          "Cc",
        "Bcc",        "Subject",   "Date",     "Message-ID",  "MIME-Version",
        "X-Priority", "X-Library", "Received", "Return-Path", "Disposition-Notification-To",
    };
    return StartsWithIgnoringCase(name, "Content-") ||
           std::any_of(std::begin(kOwn), std::end(kOwn), [name](std::string_view own) { return SameText(name, own); });
}

// "/X:Name: Wert": the name is one or more printable ASCII characters other
// than ":" (RFC 5322, section 3.6.8, ftext); the value is any text.
std::string ExtraField(std::string_view value)
{
    const std::string field = TextValue(value);
    const size_t colon = field.find(':');
    const std::string_view name = std::string_view(field).substr(0, colon);
    if (colon == std::string::npos || name.empty())
        RefuseValue("/X:", field, "erwartet wird „Name: Wert“.");
    const bool ftext = std::all_of(name.begin(), name.end(), [](char c) { return c >= '!' && c <= '~' && c != ':'; });
    if (!ftext)
        RefuseValue("/X:", field, "der Name einer Kopfzeile besteht aus sichtbaren ASCII-Zeichen ohne „:“.");
    if (IsOwnField(name))
        RefuseValue("/X:", field, "die Kopfzeile „" + std::string(name) + "“ schreibt Sendolin selbst.");
    return std::string(name) + ": " + std::string(Trim(std::string_view(field).substr(colon + 1)));
}

// "/DSN:NEVER" or any of SUCCESS, FAILURE, DELAY, and HDRS or FULL (also
// as "RET=HDRS"), separated by commas.
DsnRequest DsnValue(std::string_view value)
{
    DsnRequest request;
    std::vector<std::string> notify;
    std::string rest = UpperCase(Trim(value));
    while (!rest.empty()) {
        std::string item(Trim(CutToken(rest, ",")));
        if (item.rfind("RET=", 0) == 0)
            item = item.substr(4);
        if (item == "HDRS" || item == "FULL")
            request.ret = item;
        else if (item == "NEVER" || item == "SUCCESS" || item == "FAILURE" || item == "DELAY") {
            if (std::find(notify.begin(), notify.end(), item) == notify.end())
                notify.push_back(item);
        } else
            RefuseValue("/DSN:", value, "erlaubt sind NEVER oder SUCCESS, FAILURE, DELAY, dazu HDRS oder FULL.");
    }
    if (std::find(notify.begin(), notify.end(), "NEVER") != notify.end() && notify.size() > 1)
        RefuseValue("/DSN:", value, "NEVER steht allein (RFC 3461).");
    for (const std::string& item : notify)
        request.notify += (request.notify.empty() ? "" : ",") + item;
    return request;
}

// "/RETRY:n" or "/RETRY:n,sekunden".
RetryPolicy RetryValue(std::string_view value)
{
    std::string rest(Trim(value));
    const std::string count(Trim(CutToken(rest, ",")));
    const std::optional<int> retries = platform::ParseInteger(count);
    const std::optional<int> seconds = rest.empty() ? std::optional<int>(30) : platform::ParseInteger(Trim(rest));
    if (!retries || *retries < 0 || *retries > 100 || !seconds || *seconds < 0 || *seconds > 900)
        RefuseValue("/RETRY:", value,
                    "erwartet wird die Zahl der Wiederholungen (0 bis 100), dazu nach einem Komma die erste "
                    "Wartezeit in Sekunden (0 bis 900).");
    return {*retries, std::chrono::seconds(*seconds)};
}

// The arguments with every "@datei" before "--" replaced by the lines of
// that file.
void ExpandOptionFiles(const std::vector<std::string>& arguments, int depth, std::vector<std::string>& out)
{
    bool filesOnly = false;
    for (const std::string& argument : arguments) {
        if (!filesOnly && argument.size() > 1 && argument.front() == '@') {
            if (depth >= kMaxOptionFileDepth)
                RefuseValue("", argument, "Optionsdateien nennen einander zu tief verschachtelt.");
            ExpandOptionFiles(ReadOptionLines(argument.substr(1)), depth + 1, out);
            continue;
        }
        filesOnly = filesOnly || argument == "--";
        out.push_back(argument);
    }
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& givenArguments)
{
    std::vector<std::string> arguments;
    ExpandOptionFiles(givenArguments, 0, arguments);

    CommandLine result;
    bool filesOnly = false;
    for (const std::string& argument : arguments) {
        const std::string_view arg = argument;
        auto rest = [&](std::string_view prefix) { return arg.substr(prefix.size()); };

        if (filesOnly)
            result.attachments.push_back({argument});
        else if (arg == "--")
            filesOnly = true;
        else if (arg == "/?" || arg == "-h" || arg == "--help")
            result.showHelp = true;
        else if (StartsWithIgnoringCase(arg, "/E:"))
            result.email = TextValue(rest("/E:"));
        else if (StartsWithIgnoringCase(arg, "/EML:"))
            result.messageFile = std::string(rest("/EML:"));
        else if (StartsWithIgnoringCase(arg, "/sofort"))
            result.sendImmediately = true;
        else if (StartsWithIgnoringCase(arg, "/SENDEML:"))
            result.finishedMessage = std::string(rest("/SENDEML:"));
        else if (SameText(arg, "/ANMELDEN"))
            result.signIn = true;
        else if (SameText(arg, "/TEST"))
            result.connectionTest = TestMessage::None;
        else if (StartsWithIgnoringCase(arg, "/TEST:")) {
            if (!SameText(rest("/TEST:"), "MAIL"))
                RefuseValue("/TEST:", rest("/TEST:"), "erlaubt ist nur /TEST:MAIL.");
            result.connectionTest = TestMessage::ToSender;
        } else if (SameText(arg, "/JSON"))
            result.printRecord = true;
        else if (StartsWithIgnoringCase(arg, "/A:"))
            result.attachments.push_back({std::string(rest("/A:"))});
        else if (StartsWithIgnoringCase(arg, "/A?:"))
            result.attachments.push_back({std::string(rest("/A?:")), true});
        else if (StartsWithIgnoringCase(arg, "/B:"))
            result.bodyFiles.emplace_back(rest("/B:"));
        else if (StartsWithIgnoringCase(arg, "/H:"))
            result.htmlFile = std::string(rest("/H:"));
        else if (StartsWithIgnoringCase(arg, "/I:"))
            result.inlineFiles.emplace_back(rest("/I:"));
        else if (StartsWithIgnoringCase(arg, "/s:"))
            result.subject = TextValue(rest("/s:"));
        else if (StartsWithIgnoringCase(arg, "/DSN:"))
            result.dsn = DsnValue(rest("/DSN:"));
        else if (StartsWithIgnoringCase(arg, "/D")) {
            // Any other third character leaves an earlier stamp as it was.
            const char kind = arg.size() > 2 ? UpperCase(arg.substr(2, 1))[0] : '\0';
            if (kind == 'A' || kind == 'D' || kind == 'T')
                result.subjectStamp = kind;
        } else if (StartsWithIgnoringCase(arg, "/RETRY:"))
            result.retry = RetryValue(rest("/RETRY:"));
        else if (StartsWithIgnoringCase(arg, "/R:"))
            result.replyTo = TextValue(rest("/R:"));
        else if (StartsWithIgnoringCase(arg, "/N:"))
            result.name = TextValue(rest("/N:"));
        else if (StartsWithIgnoringCase(arg, "/INI:"))
            result.iniFiles.emplace_back(rest("/INI:"));
        else if (StartsWithIgnoringCase(arg, "/T:"))
            result.to = AddressesValue(rest("/T:"));
        else if (StartsWithIgnoringCase(arg, "/CC:"))
            result.cc = AddressesValue(rest("/CC:"));
        else if (StartsWithIgnoringCase(arg, "/BCC:"))
            result.bcc = AddressesValue(rest("/BCC:"));
        else if (StartsWithIgnoringCase(arg, "/X:"))
            result.extraFields.push_back(ExtraField(rest("/X:")));
    }
    if (result.messageFile && result.finishedMessage)
        throw Error("/EML: und /SENDEML: schließen einander aus.", FailureKind::Usage);
    return result;
}

std::string CommandLineHelp(const FileLocations& files)
{
    return "Aufruf: sendolin [Optionen] [@optionsdatei] [-- dateien]\n"
           "  /E:adresse       Absenderadresse (bei /SENDEML: der Absender im Umschlag)\n"
           "  /N:name          angezeigter Name des Absenders\n"
           "  /R:adresse       Antwort-Adresse (Reply-To)\n"
           "  /T:adressen      Empfänger, durch Kommas getrennt; /T:@datei: eine Adresse je Zeile\n"
           "  /CC:adressen     Kopie an (auch /CC:@datei)\n"
           "  /BCC:adressen    Blindkopie an (auch /BCC:@datei)\n"
           "  /s:betreff       Betreff\n"
           "  /DA /DD /DT      Datum und Uhrzeit, Datum oder Uhrzeit an den Betreff anhängen\n"
           "  /B:datei         Text der Nachricht aus einer Datei; /B:- liest die Standardeingabe\n"
           "  /H:datei         HTML-Text der Nachricht aus einer Datei; Bilder der Datei werden eingebettet\n"
           "  /I:datei         Bild für den HTML-Text, dort als cid:dateiname (mehrfach möglich)\n"
           "  /A:datei         Datei anhängen (mehrfach möglich); auch ein Ordner (seine Dateien) oder\n"
           "                   ein Muster mit * und ? im Dateinamen, in der Reihenfolge der Namen\n"
           "  /A?:muster       wie /A:, aber ohne Fehler, wenn nichts passt\n"
           "  /X:Name: Wert    zusätzliche Kopfzeile (mehrfach möglich)\n"
           "  /DSN:art         Zustellbenachrichtigung: NEVER oder SUCCESS,FAILURE,DELAY, dazu HDRS oder FULL\n"
           "  /EML:datei       Nachricht nur in eine Datei schreiben, nichts senden\n"
           "  /SENDEML:datei   eine fertige Nachricht (RFC 5322) unverändert senden\n"
           "  /RETRY:n[,sek]   bei vorübergehenden Fehlern bis zu n-mal wiederholen (erste Wartezeit 30 s)\n"
           "  /JSON            das Ergebnis als JSON auf die Standardausgabe\n"
           "  /INI:datei       andere Einstellungsdatei für die Absenderdaten\n"
           "  /sofort          sofort senden und danach beenden\n"
           "  /ANMELDEN        bei OAuth 2.0 anmelden (Abschnitt [OAuth2] in Mail.ini) und beenden\n"
           "  /TEST            die Servereinstellungen prüfen (Verbindung, Verschlüsselung, Anmeldung)\n"
           "                   und beenden; /TEST:MAIL sendet dazu eine Testnachricht an den Absender\n"
           "  @datei           weitere Optionen aus einer Datei (UTF-8, eine je Zeile, # Kommentar)\n"
           "  -- dateien       jede weitere Angabe ist eine Datei zum Anhängen\n"
           "  /?               diese Hilfe\n" +
           ExitCodeTable() + "Dateien:\n  Einstellungen  " + files.settingsFile + "\n  Protokoll      " +
           files.logFile + "\n";
}

} // namespace sendolin
