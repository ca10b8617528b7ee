/*
 * Tries out the mail settings step by step and hands each outcome to the caller's report function
 * as it becomes known. An SMTP test opens the session, describes its encryption, signs in and, if
 * asked, mails the sender a test message over that same session. A transport other than SMTP is
 * tested only by fetching an access token. The steps run in order and the first failure ends the
 * test: it is reported as a failed step, and its kind is returned. An empty result means that the
 * test passed.
 */
#include "compose/ConnectionTest.h"

#include "compose/ExitCode.h"
#include "compose/FailureHint.h"
#include "compose/Settings.h"
#include "compose/SmtpTransport.h"
#include "mail/Message.h"
#include "mail/TextUtil.h"
#include "mime/MessageId.h"
#include "net/TlsError.h"
#include "net/WorkProgress.h"
#include "platform/Random.h"
#include "platform/ShownText.h"
#include "smtp/SecurityPolicyError.h"

#include <exception>

namespace sendolin {

namespace {

constexpr const char* kTestSubject = "Sendolin: Testnachricht";

// Remembers the address the connection reached while the test runs: after
// a failure the socket has forgotten it.
class PeerWatch {
public:
    explicit PeerWatch(SmtpClient& smtp) : progress_(smtp.Connection().Progress())
    {
        // The handler holds this object's address, so the object must not be copied and must take
        // the handler away when it ends. The address is fetched at the moment of connecting and
        // kept as a copy.
        progress_.OnStatus = [this, &smtp](ConnectionStatus status, const std::string&) {
            if (status == ConnectionStatus::Connected)
                address_ = smtp.Connection().SocketHandle().PeerIP();
        };
    }
    ~PeerWatch() { progress_.OnStatus = nullptr; }
    PeerWatch(const PeerWatch&) = delete;
    PeerWatch& operator=(const PeerWatch&) = delete;

    // The peer's address once connected; empty before.
    const std::string& Address() const { return address_; }

private:
    WorkProgress& progress_;
    std::string address_;
};

std::string ConnectionText(const Settings& settings, const std::string& address)
{
    return settings.serverName + ", Port " + std::to_string(settings.Port()) + " (Adresse " + address + ")";
}

std::string EncryptionText(SmtpClient& smtp)
{
    // Reached only after the session has opened, so a plain connection is a passed step here. The
    // text tells a setting without encryption from a server that offers none.
    if (!smtp.Connection().TlsActive())
        return smtp.Security() == TlsMode::None ? "keine (so eingestellt)"
                                                : "keine: der Server bietet STARTTLS nicht an";
    const std::string subject = smtp.Connection().TlsPeerSubject();
    return smtp.Connection().TlsVersion() + ", Zertifikat für „" + platform::ShownText(subject) + "“";
}

// A failure while the session opens belongs to the encryption when TLS
// refused it, otherwise to the connection.
TestStep OpeningStep(const std::exception& failure, bool connected)
{
    // Without a peer address no connection came about, so the type of the error does not matter.
    if (!connected)
        return TestStep::Connection;
    const bool tls = dynamic_cast<const TlsError*>(&failure) != nullptr;
    const auto* policy = dynamic_cast<const SecurityPolicyError*>(&failure);
    // A policy error counts as encryption only when its reason is EncryptionRequired; one with
    // another reason stays with the connection.
    return tls || (policy && policy->Failure() == SecurityFailure::EncryptionRequired) ? TestStep::Encryption
                                                                                       : TestStep::Connection;
}

// Signs in as the settings say, when the server offers a login at all
// (a send then skips it, too).
std::string SignIn(const Settings& settings, SmtpClient& smtp)
{
    if (settings.loginType == LoginType::None)
        return "keine (so eingestellt)";
    // A server without a login passes this step, and the text tells the user that mail goes out
    // unauthenticated.
    if (smtp.OfferedAuthSchemes().empty())
        return "der Server bietet keine Anmeldung an; gesendet wird ohne Anmeldung";
    smtp.RunAuthentication();
    return "als „" + platform::ShownText(settings.serverUser) + "“ mit " + smtp.Report().loginMechanism;
}

std::string SendTestMessage(const Settings& settings, SmtpClient& smtp)
{
    const std::string sender(Trim(settings.personalEmail));
    // Checked before anything is delivered; the error surfaces as a failed test message step,
    // after the sign-in was reported as passed.
    if (sender.empty())
        throw Error("Für die Testnachricht fehlt die Absenderadresse (E-Mail-Adresse in den Einstellungen).",
                    FailureKind::InputData);
    Message message;
    message.SetContentType("text/plain");
    message.From().SetText(sender);
    message.To().SetAddressesText(sender);
    message.SetSubject(kTestSubject);
    message.Body() = {
        "Diese Nachricht hat Sendolin beim Test der Verbindung an Ihre eigene Adresse gesendet.",
        "Server: " + settings.serverName + ", Port " + std::to_string(settings.Port()),
        "Sie brauchen nichts weiter zu tun.",
    };
    message.SetMessageId(NewMessageId(message.From().Address(), platform::RandomToken));
    smtp.DeliverMessage(message);
    // Without a recorded verdict the quoted answer in the text is empty.
    const std::string verdict = smtp.Report().verdict ? smtp.Report().verdict->LastLine() : std::string();
    return "an " + message.From().Address() + " gesendet; der Server antwortete „" + platform::ShownText(verdict) + "“";
}

// Closes the session; after a failure the failure is what the user reads,
// and after a passed test nothing depends on the goodbye.
void CloseQuietly(SmtpClient& smtp)
{
    try {
        smtp.CloseConnection();
    } catch (const std::exception&) {
    }
}

} // namespace

std::string TestStepName(TestStep step)
{
    switch (step) {
    case TestStep::Connection: return "Verbindung";
    case TestStep::Encryption: return "Verschlüsselung";
    case TestStep::SignIn: return "Anmeldung";
    case TestStep::TestMessage: return "Testnachricht";
    }
    // Reached only for a value that is none of the enumerators.
    return {};
}

std::string ShownTestStep(const TestStepOutcome& outcome)
{
    return TestStepName(outcome.step) + (outcome.passed ? " – in Ordnung: " : " – fehlgeschlagen: ") + outcome.text;
}

// A web service keeps no session to open: its test is the sign-in, the
// token the service will be given.
std::optional<FailureKind> TestServiceSignIn(const Settings& settings, const AccessTokenSource& accessToken,
                                             const TestStepReport& report)
{
    try {
        // Thrown inside the try block, so that a missing token source is reported as a failed
        // sign-in like a refused one.
        if (!accessToken)
            throw Error("Für den Versand über " + std::string(NameOf(settings.Transport())) +
                            " ist keine Anmeldung mit OAuth 2.0 eingerichtet.",
                        FailureKind::Configuration);
        // The token itself is dropped; what counts is that the call does not throw.
        accessToken();
    } catch (const std::exception& failure) {
        report({TestStep::SignIn, false, FailureText(failure, settings)});
        return KindOfFailure(failure);
    }
    report({TestStep::SignIn, true,
            "Zugangstoken für den Versand über " + std::string(NameOf(settings.Transport())) + " erhalten"});
    return std::nullopt;
}

std::optional<FailureKind> TestConnection(const Settings& settings, SmtpClient& smtp,
                                          const AccessTokenSource& accessToken, TestMessage message,
                                          const TestStepReport& report)
{
    // Settings that name no transport are tested as SMTP.
    if (settings.transport && *settings.transport != MailTransport::Smtp)
        return TestServiceSignIn(settings, accessToken, report);
    // Names the step in progress, so that the outer handler can report the right one; it must be
    // advanced before the work of the next step begins.
    TestStep step = TestStep::Connection;
    bool opened = false;
    try {
        ConfigureSmtpClient(settings, accessToken, smtp);
        // The test message asks for no delivery status notification, whatever the client was set
        // to before.
        smtp.SetDsnRequest(std::nullopt);
        // Lives inside the try block: its handler is gone before either CloseQuietly call runs,
        // yet the inner handler below can still read the address.
        PeerWatch peer(smtp);
        try {
            smtp.ConnectToHost();
        } catch (const std::exception& failure) {
            // A TlsError after connecting gives two reports, the connection as passed and then the
            // encryption as failed. A host that was never reached gives one, the failed
            // connection.
            step = OpeningStep(failure, !peer.Address().empty());
            if (step == TestStep::Encryption)
                report({TestStep::Connection, true, ConnectionText(settings, peer.Address())});
            throw;
        }
        opened = true;
        report({TestStep::Connection, true, ConnectionText(settings, peer.Address())});
        report({TestStep::Encryption, true, EncryptionText(smtp)});
        step = TestStep::SignIn;
        // SignIn runs before report is called, so if it throws, the step is reported once, as
        // failed, by the handler below.
        report({step, true, SignIn(settings, smtp)});
        if (message == TestMessage::ToSender) {
            step = TestStep::TestMessage;
            report({step, true, SendTestMessage(settings, smtp)});
        }
    } catch (const std::exception& failure) {
        // A session that never opened is not closed here; its failure is only reported.
        if (opened)
            CloseQuietly(smtp);
        report({step, false, FailureText(failure, settings)});
        return KindOfFailure(failure);
    }
    CloseQuietly(smtp);
    return std::nullopt;
}

} // namespace sendolin
