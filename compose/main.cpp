// The program. Started without a display (or asked for its options) it does
// its work here, without loading the window toolkit, so that a script that
// sends with "/sofort" pays only for sending. With a display it hands over to
// the window program beside it, sendolin-window.
//
// Headless runs report through their exit status: 0 delivered, 1 failed,
// 2 nothing sent (no recipient, or no "/sofort"). "/ANMELDEN" signs in to
// the OAuth 2.0 provider on the console, display or not: 0 signed in, 1 failed.
#include "compose/CommandLine.h"
#include "compose/Composer.h"
#include "compose/FailureHint.h"
#include "compose/FileLocations.h"
#include "compose/LoginSecrets.h"
#include "compose/OAuthLogin.h"
#include "compose/ProgramFailure.h"
#include "compose/Settings.h"
#include "compose/UserDialogs.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/InterruptRequests.h"
#include "platform/Program.h"
#include "platform/ShownText.h"
#include "smtp/SmtpClient.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace sendolin;

namespace {

bool HasValue(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Headless when no display is available, or when Qt is told to draw off screen.
bool IsHeadless()
{
    if (HasValue("QT_QPA_PLATFORM")) {
        const std::string_view platform = std::getenv("QT_QPA_PLATFORM");
        return platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0;
    }
    return !HasValue("DISPLAY") && !HasValue("WAYLAND_DISPLAY");
}

void PrintLine(std::FILE* stream, const std::string& text)
{
    platform::WriteLine(stream, platform::PrintableText(text));
}

int ExitStatus(SendOutcome outcome)
{
    switch (outcome) {
    case SendOutcome::Delivered: return 0;
    case SendOutcome::NoRecipients:
        PrintLine(stderr, "Es ist kein Empfänger angegeben; es wurde nichts gesendet.");
        return 2;
    default: return 1;
    }
}

int SendHeadless(const std::vector<std::string>& arguments, const std::string& folder)
{
    ConsoleDialogs dialogs;
    Settings settings;
    Composer composer({folder, arguments}, settings, dialogs);
    composer.Events.onStatus = [](const std::string& text) { PrintLine(stdout, text); };
    composer.Events.onWarning = [](const std::string& text) { PrintLine(stderr, text); };
    composer.Start();
    // Ctrl+C, SIGTERM and SIGHUP stop the send as a cancel does: the
    // connection ends abortively and the normal failure path cleans up.
    const platform::InterruptRequests interrupts([&composer] { composer.Smtp().Connection().Abort(); });
    RunGuarded(dialogs, [&composer, &settings, &interrupts] {
        try {
            composer.SendOnStart();
        } catch (const std::exception& failure) {
            const std::string text = FailureText(failure, settings);
            throw Error(interrupts.Received() ? "Der Versand wurde abgebrochen. " + text : text);
        }
    });
    return ExitStatus(composer.LastSendOutcome());
}

// The browser is opened by $BROWSER or xdg-open; the address and the
// sign-in's other lines are printed, for a computer where none opens.
int SignInHeadless(const std::string& folder)
{
    ConsoleDialogs dialogs;
    const FileLocations files = LocateFiles(folder);
    const bool signedIn = RunGuarded(dialogs, [&files] {
        Settings settings;
        settings.iniFileName = files.settingsFile;
        const platform::IniContent ini = platform::IniContent::Read(settings.iniFileName);
        settings.ReadSmtp(ini);
        settings.oauth = ReadOAuthSection(ini);
        const auto secrets = LoginSecrets::Open(files.settingsFile);
        OAuthLogin login(settings, *secrets);
        oauth::SignInOptions options;
        options.OnStatus = [](const std::string& utf8) { PrintLine(stdout, utf8); };
        login.SignIn(options);
        PrintLine(stdout, "Angemeldet; die Anmeldung ist gespeichert.");
    });
    return signedIn ? 0 : 1;
}

int RunWindow(char** argv, const std::string& folder)
{
    const std::string window = folder + "/sendolin-window";
    ::execv(window.c_str(), argv);
    PrintLine(stderr, "Das Fensterprogramm " + window + " kann nicht gestartet werden: " + std::strerror(errno));
    return 1;
}

// The program's work; main only keeps its failures from escaping.
int Run(int argc, char** argv)
{
    std::setlocale(LC_TIME, "");
    std::setlocale(LC_CTYPE, "");
    const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
    const CommandLine options = ParseCommandLine(arguments);
    const std::string folder = platform::ProgramFolder();

    if (options.showHelp) {
        platform::WriteText(stdout, CommandLineHelp(LocateFiles(folder)));
        return 0;
    }
    if (options.signIn)
        return SignInHeadless(folder);
    if (!IsHeadless())
        return RunWindow(argv, folder);
    if (!options.sendImmediately) {
        PrintLine(stderr, "Ohne Anzeige (DISPLAY) arbeitet Sendolin nur mit der Option /sofort.");
        return 2;
    }
    return SendHeadless(arguments, folder);
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing escapes: every failure ends as a German message and exit 1.
    try {
        return Run(argc, argv);
    } catch (...) {
        PrintLine(stderr, ProgramFailureText(std::current_exception()));
        return 1;
    }
}
