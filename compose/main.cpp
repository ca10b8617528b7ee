// The program. Started without a display (or asked for its options) it does
// its work here, without loading the window toolkit, so that a script that
// sends with "/sofort" pays only for sending. With a display it hands over to
// the editor window (compose/WindowStart.h): on Linux the window program
// beside it, sendolin-window; on Windows the window in this program.
//
// Headless runs report through their exit status (ExitCode.h): 0 delivered,
// 2 nothing sent (no recipient, or no "/sofort"), and for a failure a number
// by its kind. "/EML:" and "/SENDEML:" always run headless: there is nothing
// to show. "/ANMELDEN" signs in to the OAuth 2.0 provider on the console,
// display or not: 0 signed in, else the failure's number. "/TEST" and
// "/TEST:MAIL" test the server settings on the console, display or not: 0
// when every step passed, else the number of the failed step's failure.
#include "compose/CommandLine.h"
#include "compose/Composer.h"
#include "compose/ConnectionTest.h"
#include "compose/ExitCode.h"
#include "compose/FailureHint.h"
#include "compose/FileLocations.h"
#include "compose/LoginSecrets.h"
#include "compose/OAuthLogin.h"
#include "compose/ProgramFailure.h"
#include "compose/SendRecord.h"
#include "compose/Settings.h"
#include "compose/UserDialogs.h"
#include "compose/WindowStart.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/InterruptRequests.h"
#include "platform/Program.h"
#include "platform/ShownText.h"
#include "smtp/SmtpClient.h"
#include "web/ServiceSession.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace sendolin;

namespace {

void PrintLine(std::FILE* stream, const std::string& text)
{
    platform::WriteLine(stream, platform::PrintableText(text));
}

// The composer of a headless run, reporting on the console: its status
// texts go to standard error when standard output carries the record.
void ReportOnConsole(Composer& composer, const CommandLine& options)
{
    std::FILE* status = options.printRecord ? stderr : stdout;
    composer.Events.onStatus = [status](const std::string& text) { PrintLine(status, text); };
    composer.Events.onWarning = [](const std::string& text) { PrintLine(stderr, text); };
    if (options.printRecord)
        composer.Events.onRecord = [](const SendRecord& record) { PrintLine(stdout, RecordJson(record)); };
}

// Waits before the next attempt; Ctrl+C ends the wait.
void WaitBeforeRetry(std::chrono::seconds wait, const platform::InterruptRequests& interrupts)
{
    for (auto waited = std::chrono::seconds(0); waited < wait && !interrupts.Received(); ++waited)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

int SendHeadless(const CommandLine& options, const std::vector<std::string>& arguments, const std::string& folder)
{
    ConsoleDialogs dialogs;
    Settings settings;
    Composer composer({folder, arguments}, settings, dialogs);
    ReportOnConsole(composer, options);
    composer.Start();
    // Ctrl+C, SIGTERM and SIGHUP stop the send as a cancel does: the
    // connection ends abortively and the normal failure path cleans up.
    const platform::InterruptRequests interrupts([&composer] { composer.Smtp().Connection().Abort(); });
    const RetryPolicy retry = options.retry.value_or(RetryPolicy{0});
    FailureKind kind = FailureKind::Other;
    // The wait a busy web service asks for before the next attempt.
    std::optional<std::chrono::seconds> askedWait;
    for (int attempt = 1;; ++attempt) {
        composer.Options().attempt = attempt;
        askedWait.reset();
        const bool sent = RunGuarded(dialogs, [&composer, &settings, &interrupts, &kind, &askedWait] {
            try {
                composer.SendOnStart();
            } catch (const std::exception& failure) {
                const std::string text = FailureText(failure, settings);
                kind = interrupts.Received() ? FailureKind::Other : KindOfFailure(failure);
                if (const auto* busy = dynamic_cast<const web::ServiceBusyError*>(&failure))
                    askedWait = busy->RetryAfter();
                throw Error(interrupts.Received() ? "Der Versand wurde abgebrochen. " + text : text, kind);
            }
        });
        if (sent || attempt > retry.retries || !IsWorthRetrying(kind) || interrupts.Received())
            break;
        const std::chrono::seconds wait =
            askedWait ? std::min(*askedWait, kLongestRetryWait) : RetryWait(retry, attempt);
        PrintLine(stderr, "Neuer Versuch (" + std::to_string(attempt + 1) + " von " +
                              std::to_string(retry.retries + 1) + ") in " + std::to_string(wait.count()) + " s.");
        WaitBeforeRetry(wait, interrupts);
        if (interrupts.Received())
            break;
    }
    switch (composer.LastSendOutcome()) {
    case SendOutcome::Delivered: return kExitSuccess;
    case SendOutcome::NoRecipients:
        PrintLine(stderr, "Es ist kein Empfänger angegeben; es wurde nichts gesendet.");
        return kExitNothingSent;
    default: return ExitCodeOf(kind);
    }
}

// "/EML:": the message written to a file; no server is asked.
int WriteHeadless(const CommandLine& options, const std::vector<std::string>& arguments, const std::string& folder)
{
    ConsoleDialogs dialogs;
    Settings settings;
    Composer composer({folder, arguments}, settings, dialogs);
    ReportOnConsole(composer, options);
    composer.Start();
    FailureKind kind = FailureKind::Other;
    const bool written = RunGuarded(dialogs, [&composer, &options, &kind] {
        try {
            composer.WriteOnStart(*options.messageFile);
        } catch (const std::exception& failure) {
            kind = KindOfFailure(failure);
            throw;
        }
    });
    return written ? kExitSuccess : ExitCodeOf(kind);
}

// The browser is opened by $BROWSER or xdg-open; the address and the
// sign-in's other lines are printed, for a computer where none opens.
int SignInHeadless(const std::string& folder)
{
    ConsoleDialogs dialogs;
    const FileLocations files = LocateFiles(folder);
    FailureKind kind = FailureKind::Other;
    const bool signedIn = RunGuarded(dialogs, [&files, &kind] {
        try {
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
        } catch (const std::exception& failure) {
            kind = KindOfFailure(failure);
            throw;
        }
    });
    return signedIn ? kExitSuccess : ExitCodeOf(kind);
}

// The settings as a send would use them, the steps printed as they end.
int TestHeadless(TestMessage message, const std::vector<std::string>& arguments, const std::string& folder)
{
    ConsoleDialogs dialogs;
    Settings settings;
    Composer composer({folder, arguments}, settings, dialogs);
    composer.Start();
    const platform::InterruptRequests interrupts([&composer] { composer.Smtp().Connection().Abort(); });
    PrintLine(stdout, "Test der Servereinstellungen aus " + settings.iniFileName + ":");
    const std::optional<FailureKind> failure =
        TestConnection(settings, composer.Smtp(), composer.AccessTokens().token, message,
                       [](const TestStepOutcome& outcome) { PrintLine(stdout, ShownTestStep(outcome)); });
    if (!failure) {
        PrintLine(stdout, "Die Einstellungen sind in Ordnung.");
        return kExitSuccess;
    }
    return interrupts.Received() ? ExitCodeOf(FailureKind::Other) : ExitCodeOf(*failure);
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
    if (options.connectionTest)
        return TestHeadless(*options.connectionTest, arguments, folder);
    if (options.messageFile)
        return WriteHeadless(options, arguments, folder);
    if (ShowsWindow(options))
        return RunWindow(argv, arguments, folder);
    if (!options.sendImmediately && !options.finishedMessage) {
        PrintLine(stderr, "Ohne Anzeige (DISPLAY) arbeitet Sendolin nur mit der Option /sofort.");
        return kExitNothingSent;
    }
    return SendHeadless(options, arguments, folder);
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing escapes: every failure ends as a German message and the exit
    // status of its kind.
    try {
        return Run(argc, argv);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        PrintLine(stderr, ProgramFailureText(failure));
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& known) {
            return ExitCodeOf(KindOfFailure(known));
        } catch (...) {
            return 1;
        }
    }
}
