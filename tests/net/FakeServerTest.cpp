// The fake server is the other side of every protocol test, so its own
// behaviour is checked here with the real client.
#include "support/FakeServer.h"

#include "NetFixtures.h"
#include "net/ConnectionClosedError.h"
#include "net/NetworkError.h"

#include <gtest/gtest.h>

namespace sendolin {
namespace {

using test::ConnectedClient;
using test::FakeServer;
using test::SmtpResponder;

TEST(FakeServerTest, SmtpResponderAnswersEveryCommandAndServesOneConnectionAfterAnother)
{
    // Keys are the verb in capitals, while the client below sends "ehlo", "Mail" and "Quit", so
    // matching a command must ignore case. MAIL has no entry here and still expects 250, the
    // default answer.
    SmtpResponder responder;
    responder.replies["EHLO"] = "250-fake.test\r\n250 AUTH LOGIN";
    responder.replies["RCPT"] = "550 no such user";
    // The "." entry answers the line that ends the message text, not a command.
    responder.replies["."] = "250 queued as 1";
    FakeServer server(responder);

    // The second round repeats the first on the same server, so data mode or other state left over
    // from one connection would show up in the next.
    for (int send = 0; send < 2; ++send) {
        auto client = ConnectedClient(server);
        EXPECT_EQ(client->ReadReply().code, 220);
        EXPECT_EQ(client->SendCommand("ehlo me").lines, (std::vector<std::string>{"250-fake.test", "250 AUTH LOGIN"}));
        EXPECT_EQ(client->SendCommand("Mail from:<a@b>").code, 250);
        EXPECT_EQ(client->SendCommand("RCPT to:<c@d>").code, 550);
        EXPECT_EQ(client->SendCommand("Data").code, 354);
        // None of these lines may be answered, not even "DATA" and "QUIT", which are plain text at
        // this point. A stray reply would be the one read after the "." and the queued text would
        // not match.
        for (const char* line : {"Subject: x", "", "..dot", "DATA", "QUIT"})
            client->SendLine(line);
        EXPECT_EQ(client->SendCommand(".").LastLine(), "250 queued as 1");
        client->SendLine("Quit");
        EXPECT_EQ(client->ReceiveLine(), "221 Bye");
        client->CloseConnection();
    }

    // Lines are recorded exactly as sent: letter case stays, the empty line counts, and "..dot"
    // keeps both dots because the server does not undo dot-stuffing.
    const std::vector<std::string> dialogue = {"ehlo me", "Mail from:<a@b>", "RCPT to:<c@d>", "Data", "Subject: x",
                                               "",        "..dot",           "DATA",          "QUIT", ".",
                                               "Quit"};
    const auto connections = server.Connections();
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[0].lines, dialogue);
    EXPECT_EQ(connections[1].lines, dialogue);
}

TEST(FakeServerTest, RefusedDataKeepsTheResponderInCommandMode)
{
    SmtpResponder responder;
    responder.replies["DATA"] = "554 no valid recipients";
    FakeServer server(responder);
    auto client = ConnectedClient(server);
    // The greeting has to be taken off the stream first, or the 220 would be read as the answer to
    // DATA.
    client->ReadReply();
    EXPECT_EQ(client->SendCommand("DATA").code, 554);
    // Had the 554 still switched the responder to data mode, NOOP would be swallowed as message
    // text and get no reply.
    EXPECT_EQ(client->SendCommand("NOOP").code, 250);
    client->CloseConnection();
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"DATA", "NOOP"}));
}

TEST(FakeServerTest, SmtpResponderWithACertificateStartsTlsAfterItsGoAhead)
{
    SmtpResponder responder;
    responder.replies["EHLO"] = "250-fake.test\r\n250 STARTTLS";
    FakeServer server(responder, test::TlsServer(test::Certificates().Good(), false));
    auto client = ConnectedClient(server, "localhost");
    EXPECT_EQ(client->ReadReply().code, 220);
    EXPECT_EQ(client->SendCommand("EHLO me").code, 250);
    // The go-ahead is read in plain text before StartTls, since the handshake may only begin after
    // that line.
    EXPECT_EQ(client->SendCommand("STARTTLS").LastLine(), "220 Ready to start TLS");
    client->StartTls("localhost", test::Certificates().CAFile());
    EXPECT_EQ(client->SendCommand("EHLO me").code, 250);
    client->SendLine("QUIT");
    EXPECT_EQ(client->ReceiveLine(), "221 Bye");
    client->CloseConnection();

    const auto connections = server.Connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_TRUE(connections[0].tls);
    // Lines from before and after the handshake end up in one list, in order, because it is still
    // the same connection.
    EXPECT_EQ(connections[0].lines, (std::vector<std::string>{"EHLO me", "STARTTLS", "EHLO me", "QUIT"}));
}

TEST(FakeServerTest, ScriptsRunPerConnectionAndTheLastOneRepeats)
{
    // The constructor's script serves the first connection and each added one the next, so the
    // fourth client gets the third script again.
    FakeServer server({"S: 554 go away", "X"});
    server.AddConnectionScript({"S: 220 first", "C:"});
    server.AddConnectionScript({"S: 220 again"});

    const char* const greetings[] = {"554 go away", "220 first", "220 again", "220 again"};
    for (const char* greeting : greetings) {
        auto client = ConnectedClient(server);
        EXPECT_EQ(client->ReceiveLine(), greeting);
        client->SendLine("hello");
        client->CloseConnection();
    }
    // Four clients send "hello" but three are recorded: the first script closes with "X" without
    // reading. The last script has no "C:", so lines that arrive after a script has run out are
    // still recorded.
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"hello", "hello", "hello"}));
}

TEST(FakeServerTest, WaitNeverAnswersYetLetsTheNextConnectionIn)
{
    FakeServer server({"S: 220 ready", "C:", "W"});
    auto silent = ConnectedClient(server);
    // The greeting has not been read yet, so the 220 returned here is the greeting and not an
    // answer to NOOP.
    EXPECT_EQ(silent->SendCommand("NOOP").code, 220);
    silent->SendLine("anyone there?");
    // Without a short timeout the next read would wait on a server that never answers.
    silent->SetReadTimeout(std::chrono::milliseconds(50));
    try {
        silent->ReceiveLine();
        FAIL() << "a line arrived";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.Code(), NetError::TimedOut);
    }

    // The silent client is still connected here, so the server must not need one connection to end
    // before it takes another.
    auto next = ConnectedClient(server);
    EXPECT_EQ(next->ReceiveLine(), "220 ready");
    next->CloseConnection();
    // The parked connection read nothing after its "C:", so it is not waited for.
    EXPECT_EQ(server.Lines(), std::vector<std::string>{"NOOP"});
}

TEST(FakeServerTest, DestroyingTheServerEndsAConnectionInTheMiddleOfAStep)
{
    // Held by pointer so that the server can be destroyed while the client lives on, with the
    // script still waiting at "C:".
    auto server = std::make_unique<FakeServer>(std::vector<std::string>{"S: 220 ready", "C:"});
    auto client = ConnectedClient(*server);
    EXPECT_EQ(client->ReceiveLine(), "220 ready");
    server.reset();
    EXPECT_THROW(client->ReceiveLine(), ConnectionClosedError);
}

TEST(FakeServerTest, PauseGoesOnAfterResumeAndEndsWithTheServer)
{
    auto server = std::make_unique<FakeServer>(std::vector<std::string>{"S: 220 ready", "P", "C:", "S: 250 on"});
    auto resumed = ConnectedClient(*server);
    EXPECT_EQ(resumed->ReceiveLine(), "220 ready");
    server->Resume();
    // The 250 can only arrive once the script has got past "P", read NOOP at "C:" and reached its
    // last step.
    EXPECT_EQ(resumed->SendCommand("NOOP").code, 250);
    resumed->CloseConnection();
    EXPECT_EQ(server->Lines(), std::vector<std::string>{"NOOP"});

    server = std::make_unique<FakeServer>(std::vector<std::string>{"S: 220 ready", "P", "C:"});
    auto paused = ConnectedClient(*server);
    EXPECT_EQ(paused->ReceiveLine(), "220 ready");
    // Nobody calls Resume this time, so destroying the server has to end the pause itself.
    server.reset();
    EXPECT_THROW(paused->ReceiveLine(), ConnectionClosedError);
}

TEST(FakeServerTest, UnknownStepsAreRefused)
{
    // "C:" and "X" take no text, and step letters must be capitals. The constructor throws, so a
    // mistyped script fails before a client connects.
    for (const char* step : {"C: expected text", "Q", "X extra", "s: lower"})
        EXPECT_THROW(FakeServer({step}), std::invalid_argument) << step;
    EXPECT_THROW(FakeServer({"X", "S: after the close"}), std::invalid_argument);
    // TLS needs a certificate.
    EXPECT_THROW(FakeServer({"S: 220 hello", "T"}), std::invalid_argument);
    // The script is empty, so the option alone has to cause the refusal.
    test::FakeServerOptions implicit;
    implicit.implicitTls = true;
    EXPECT_THROW(FakeServer({}, implicit), std::invalid_argument);
}

} // namespace
} // namespace sendolin
