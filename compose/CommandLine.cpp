#include "compose/CommandLine.h"

#include "mail/TextUtil.h"
#include "platform/Charsets.h"
#include "platform/CodePage.h"

#include <string_view>

namespace sendolin {

namespace {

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

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine result;
    bool filesOnly = false;
    for (const std::string& argument : arguments) {
        const std::string_view arg = argument;
        auto rest = [&](std::string_view prefix) { return arg.substr(prefix.size()); };

        if (filesOnly)
            result.attachments.push_back(argument);
        else if (arg == "--")
            filesOnly = true;
        else if (arg == "/?" || arg == "-h" || arg == "--help")
            result.showHelp = true;
        else if (StartsWithIgnoringCase(arg, "/E:"))
            result.email = TextValue(rest("/E:"));
        else if (StartsWithIgnoringCase(arg, "/sofort"))
            result.sendImmediately = true;
        else if (SameText(arg, "/ANMELDEN"))
            result.signIn = true;
        else if (StartsWithIgnoringCase(arg, "/A:"))
            result.attachments.emplace_back(rest("/A:"));
        else if (StartsWithIgnoringCase(arg, "/B:"))
            result.bodyFiles.emplace_back(rest("/B:"));
        else if (StartsWithIgnoringCase(arg, "/H:"))
            result.htmlFile = std::string(rest("/H:"));
        else if (StartsWithIgnoringCase(arg, "/I:"))
            result.inlineFiles.emplace_back(rest("/I:"));
        else if (StartsWithIgnoringCase(arg, "/s:"))
            result.subject = TextValue(rest("/s:"));
        else if (StartsWithIgnoringCase(arg, "/D")) {
            // Any other third character leaves an earlier stamp as it was.
            const char kind = arg.size() > 2 ? UpperCase(arg.substr(2, 1))[0] : '\0';
            if (kind == 'A' || kind == 'D' || kind == 'T')
                result.subjectStamp = kind;
        } else if (StartsWithIgnoringCase(arg, "/R:"))
            result.replyTo = TextValue(rest("/R:"));
        else if (StartsWithIgnoringCase(arg, "/N:"))
            result.name = TextValue(rest("/N:"));
        else if (StartsWithIgnoringCase(arg, "/INI:"))
            result.iniFiles.emplace_back(rest("/INI:"));
        else if (StartsWithIgnoringCase(arg, "/T:"))
            result.to = TextValue(rest("/T:"));
        else if (StartsWithIgnoringCase(arg, "/CC:"))
            result.cc = TextValue(rest("/CC:"));
        else if (StartsWithIgnoringCase(arg, "/BCC:"))
            result.bcc = TextValue(rest("/BCC:"));
    }
    return result;
}

std::string CommandLineHelp(const FileLocations& files)
{
    return "Aufruf: sendolin [Optionen] [-- dateien]\n"
           "  /E:adresse     Absenderadresse\n"
           "  /N:name        angezeigter Name des Absenders\n"
           "  /R:adresse     Antwort-Adresse (Reply-To)\n"
           "  /T:adressen    Empfänger, durch Kommas getrennt\n"
           "  /CC:adressen   Kopie an\n"
           "  /BCC:adressen  Blindkopie an\n"
           "  /s:betreff     Betreff\n"
           "  /DA /DD /DT    Datum und Uhrzeit, Datum oder Uhrzeit an den Betreff anhängen\n"
           "  /B:datei       Text der Nachricht aus einer Datei\n"
           "  /H:datei       HTML-Text der Nachricht aus einer Datei; Bilder der Datei werden eingebettet\n"
           "  /I:datei       Bild für den HTML-Text, dort als cid:dateiname (mehrfach möglich)\n"
           "  /A:datei       Datei anhängen (mehrfach möglich)\n"
           "  /INI:datei     andere Einstellungsdatei für die Absenderdaten\n"
           "  /sofort        sofort senden und danach beenden\n"
           "  /ANMELDEN      bei OAuth 2.0 anmelden (Abschnitt [OAuth2] in Mail.ini) und beenden\n"
           "  -- dateien     jede weitere Angabe ist eine Datei zum Anhängen\n"
           "  /?             diese Hilfe\n"
           "Dateien:\n"
           "  Einstellungen  " +
           files.settingsFile + "\n  Protokoll      " + files.logFile + "\n";
}

} // namespace sendolin
