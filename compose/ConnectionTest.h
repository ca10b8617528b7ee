// The test of the server settings that Setup and "/TEST" run: connect, TLS,
// sign-in and, when asked for, a short message to the sender's own address,
// in this order. Each step ends with one German line; the first step that
// fails ends the test with the server's or the system's message and the hint
// of FailureHint, and the steps after it are not run.
#pragma once

#include "platform/Error.h"
#include "smtp/SmtpClient.h"

#include <functional>
#include <optional>
#include <string>

namespace sendolin {

struct Settings;

enum class TestStep { Connection, Encryption, SignIn, TestMessage };

// Whether the test ends with a message to the sender.
enum class TestMessage { None, ToSender };

struct TestStepOutcome {
    TestStep step;
    bool passed;
    // What the step found ("127.0.0.1, Port 587 (Adresse 127.0.0.1)"), or
    // for a failed step the failure's message and, on a line of its own,
    // the hint. Never a password or a token.
    std::string text;
};

using TestStepReport = std::function<void(const TestStepOutcome&)>;

// The step's German name, as it leads its line ("Verbindung").
std::string TestStepName(TestStep step);
// The outcome as one shown line: "Verbindung – in Ordnung: …" or
// "Anmeldung – fehlgeschlagen: …" (a hint after a line break).
std::string ShownTestStep(const TestStepOutcome& outcome);

// Runs the test with the settings over the client (its previous settings
// are replaced), reporting each step as it ends. Answers the kind of the
// failure that ended the test, or nothing when every step passed; raises
// nothing that the steps raise. The session is closed in every case. With
// Microsoft Graph or the Gmail API as the transport, the test is the
// sign-in alone (no test message).
std::optional<FailureKind> TestConnection(const Settings& settings, SmtpClient& smtp,
                                          const AccessTokenSource& accessToken, TestMessage message,
                                          const TestStepReport& report);

} // namespace sendolin
