// TLS on the connection: the handshake, the certificate checks, the trust
// store, STARTTLS in the middle of a dialogue and the reads inside TLS.
#include "net/TlsTransport.h"

#include "NetFixtures.h"
#include "net/ConnectionClosedError.h"
#include "net/NetworkError.h"
#include "net/TlsError.h"
#include "support/ScopedSystemTrust.h"
#include "support/Wine.h"

#include <gtest/gtest.h>

namespace sendolin {
namespace {

using test::Certificates;
using test::ConnectedClient;
using test::FakeServer;
using test::TestCertificates;
using test::TlsServer;

TEST(TlsTransportTest, HandshakeThenTheDialogueRunsEncryptedAndEndsWithTheGoodbye)
{
    FakeServer server({"S: 220 secure hello", "C:", "S: 250-first\r\n250 last"}, TlsServer(Certificates().Good()));
    auto client = ConnectedClient(server, "localhost");
    EXPECT_FALSE(client->TlsActive());
    client->StartTls("localhost", Certificates().CAFile());
    EXPECT_TRUE(client->TlsActive());

    EXPECT_EQ(client->ReadReply().code, 220);
    EXPECT_EQ(client->SendCommand("EHLO me").lines, (std::vector<std::string>{"250-first", "250 last"}));
    client->SendLine("QUIT");
    client->CloseConnection();
    EXPECT_FALSE(client->TlsActive());

    const auto connections = server.Connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_TRUE(connections[0].tls);
    EXPECT_EQ(connections[0].serverName, "localhost");
    EXPECT_EQ(connections[0].lines, (std::vector<std::string>{"EHLO me", "QUIT"}));
    EXPECT_TRUE(connections[0].closeNotify);
}

TEST(TlsTransportTest, ACertificateThatIsNotToBeTrustedEndsTheConnectionBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        const TestCertificates::Pair& certificate;
        const char* host;
        TlsFailure failure;
        const char* message;
    };
    const TestCertificates& certificates = Certificates();
    const Case cases[] = {
        {"other name", certificates.OtherName(), "localhost", TlsFailure::WrongHost,
         "Das Zertifikat des Servers gilt nicht für den Namen localhost."},
        {"other name for an address", certificates.OtherName(), "127.0.0.1", TlsFailure::WrongHost,
         "Das Zertifikat des Servers gilt nicht für den Namen 127.0.0.1."},
        {"expired", certificates.Expired(), "localhost", TlsFailure::Expired,
         "Das Zertifikat des Servers ist abgelaufen."},
        {"not yet valid", certificates.NotYetValid(), "localhost", TlsFailure::NotYetValid,
         "Das Zertifikat des Servers ist noch nicht gültig."},
        {"unknown authority", certificates.Untrusted(), "localhost", TlsFailure::UntrustedIssuer,
         "Das Zertifikat des Servers stammt nicht von einer vertrauenswürdigen Zertifizierungsstelle."},
        {"self-signed", certificates.SelfSigned(), "localhost", TlsFailure::SelfSigned,
         "Das Zertifikat des Servers ist selbst signiert und daher nicht vertrauenswürdig."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server({"S: 220 must never be read"}, TlsServer(c.certificate));
        auto client = ConnectedClient(server, c.host);
        int disconnects = 0;
        client->Progress().OnStatus = [&](ConnectionStatus status, const std::string&) {
            disconnects += status == ConnectionStatus::Disconnected;
        };
        try {
            client->StartTls(c.host, certificates.CAFile());
            FAIL() << "no error";
        } catch (const TlsError& error) {
            EXPECT_EQ(error.Failure(), c.failure);
            EXPECT_EQ(error.Message(), c.message);
        }
        EXPECT_FALSE(client->IsConnected());
        EXPECT_EQ(disconnects, 1);
        // What a protocol client does after a failure: its goodbye finds the
        // connection closed, so nothing goes out, neither plain nor encrypted.
        EXPECT_THROW(client->SendLine("QUIT"), ConnectionClosedError);
        client->CloseConnection();

        const auto connections = server.Connections();
        ASSERT_EQ(connections.size(), 1u);
        if (test::CertificateRefusedInTheHandshake()) {
            EXPECT_FALSE(connections[0].tls);
            EXPECT_NE(connections[0].tlsFailure, "");
        }
        EXPECT_EQ(connections[0].received, "");
    }
}

TEST(TlsTransportTest, AddressesAreCheckedAsAddressesAndNamesGoOutAsSni)
{
    struct Case {
        const char* listen;
        const char* host;
        const char* sentName;
    };
    // The names first: the addresses end the test under wine.
    const Case cases[] = {
        {"127.0.0.1", "LOCALHOST", "LOCALHOST"},
        {"127.0.0.1", "localhost.", "localhost"},
        {"127.0.0.1", "127.0.0.1", ""},
        {"::1", "::1", ""},
        {"::1", "[::1]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        if (std::string_view(c.sentName).empty() && test::RunsUnderWine())
            GTEST_SKIP() << "wine matches no certificate against IP-address names";
        if (std::string_view(c.listen) == "::1" && !test::HasIPv6Loopback())
            continue;
        FakeServer server({"S: 220 hello"}, TlsServer(Certificates().Good(), true, c.listen));
        auto client = ConnectedClient(server);
        client->StartTls(c.host, Certificates().CAFile());
        EXPECT_EQ(client->ReadReply().code, 220);
        client->CloseConnection();
        EXPECT_EQ(server.Connections().at(0).serverName, c.sentName);
    }
}

TEST(TlsTransportTest, TheCAFileIsTheOnlyTrustWhenSetAndTheSystemStoreOtherwise)
{
    struct Case {
        const char* name;
        bool systemStoreHasTestCA;
        std::string caFile;
        bool trusted;
    };
    const TestCertificates& certificates = Certificates();
    // The system store with the test CA last: it ends the test under wine.
    const Case cases[] = {
        {"system store without the test CA", false, "", false},
        {"CA file of the test CA", false, certificates.CAFile(), true},
        {"CA file of another CA", true, certificates.OtherCAFile(), false},
        {"system store with the test CA", true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.systemStoreHasTestCA && c.caFile.empty() && test::RunsUnderWine())
            GTEST_SKIP() << "wine's chain engine keeps the root store it read first: a CA trusted later in the "
                            "same process stays unknown";
        const test::ScopedSystemTrust store(c.systemStoreHasTestCA ? certificates.CAFile() : "");

        FakeServer server({"S: 220 hello"}, TlsServer(certificates.Good()));
        auto client = ConnectedClient(server, "localhost");
        if (c.trusted) {
            client->StartTls("localhost", c.caFile);
            EXPECT_EQ(client->ReadReply().code, 220);
        } else {
            try {
                client->StartTls("localhost", c.caFile);
                FAIL() << "no error";
            } catch (const TlsError& error) {
                EXPECT_EQ(error.Failure(), TlsFailure::UntrustedIssuer);
            }
        }
        client->CloseConnection();
    }
}

TEST(TlsTransportTest, ACAFileThatCannotBeReadIsNamedInTheError)
{
    FakeServer server({"S: 220 hello"}, TlsServer(Certificates().Good()));
    auto client = ConnectedClient(server, "localhost");
    const std::string missing = test::TempDir().File("missing.pem");
    try {
        client->StartTls("localhost", missing);
        FAIL() << "no error";
    } catch (const TlsError& error) {
        EXPECT_EQ(error.Failure(), TlsFailure::CAFile);
        EXPECT_EQ(error.Message(), "Die Zertifikatsdatei " + missing + " kann nicht gelesen werden.");
    }
    EXPECT_FALSE(client->IsConnected());
}

TEST(TlsTransportTest, StartTlsDiscardsThePlainBytesThatCameWithTheGoAhead)
{
    // A third party on the way appends a reply to the server's go-ahead;
    // read inside TLS it would answer the client's next command.
    FakeServer server({"S: 220 plain hello", "C:", "S: 220 go ahead\r\n250 injected", "T", "C:", "S: 250 from inside"},
                      TlsServer(Certificates().Good(), false));
    auto client = ConnectedClient(server, "localhost");
    EXPECT_EQ(client->ReadReply().code, 220);
    EXPECT_EQ(client->SendCommand("STARTTLS").code, 220);
    ASSERT_GT(client->BufferedCount(), 0u) << "the injected reply did not arrive with the go-ahead";

    client->StartTls("localhost", Certificates().CAFile());
    EXPECT_EQ(client->BufferedCount(), 0u);
    EXPECT_EQ(client->SendCommand("NOOP").LastLine(), "250 from inside");
    client->CloseConnection();

    const auto connections = server.Connections();
    EXPECT_TRUE(connections.at(0).tls);
    EXPECT_EQ(connections.at(0).lines, (std::vector<std::string>{"STARTTLS", "NOOP"}));
}

TEST(TlsTransportTest, BytesTheLibraryAlreadyDecryptedCountAsReadable)
{
    // Both lines come in one record; a small receive area leaves the second
    // one inside the library, with nothing more on the socket.
    FakeServer server({"S: first line\r\nsecond line", "C:"}, TlsServer(Certificates().Good()));
    auto client = ConnectedClient(server, "localhost");
    client->SetRecvBufferSize(4);
    // Turns a wait that would never end into a failure.
    client->SetReadTimeout(std::chrono::milliseconds(10000));
    client->StartTls("localhost", Certificates().CAFile());
    EXPECT_EQ(client->ReceiveLine(), "first line");
    // A wait on the socket, which holds nothing more, would run out of time;
    // a limit of 0 would refuse even bytes already there, as every receive
    // checks it.
    client->SetReadTimeout(std::chrono::milliseconds(200));
    EXPECT_EQ(client->ReceiveLine(), "second line");
    client->CloseConnection();
}

TEST(TlsTransportTest, TheServerClosingInsideTlsIsAnOrderlyClose)
{
    FakeServer server({"S: 221 bye", "X"}, TlsServer(Certificates().Good()));
    auto client = ConnectedClient(server, "localhost");
    client->StartTls("localhost", Certificates().CAFile());
    EXPECT_EQ(client->ReadReply().code, 221);
    EXPECT_THROW(client->ReadReply().code, ConnectionClosedError);
    EXPECT_FALSE(client->IsConnected());
}

TEST(TlsTransportTest, AServerThatDoesNotSpeakTlsFailsTheHandshakeWithTheLibrarysReason)
{
    if (test::RunsUnderWine())
        GTEST_SKIP() << "wine's Schannel waits for the rest of the record that the plain reply seems to announce";
    FakeServer server({"S: 220 plain text only"});
    auto client = ConnectedClient(server, "localhost");
    try {
        client->StartTls("localhost", Certificates().CAFile());
        FAIL() << "no error";
    } catch (const TlsError& error) {
        EXPECT_EQ(error.Failure(), TlsFailure::Handshake);
        const std::string prefix = "Die verschlüsselte Verbindung konnte nicht aufgebaut werden: ";
        EXPECT_TRUE(error.Message().starts_with(prefix)) << error.Message();
        EXPECT_GT(error.Message().size(), prefix.size());
    }
    EXPECT_FALSE(client->IsConnected());
}

TEST(TlsTransportTest, AHandshakeThatNeverEndsRaises10060WithinTheReadLimit)
{
    FakeServer server({"W"});
    auto client = ConnectedClient(server, "localhost");
    client->SetReadTimeout(std::chrono::milliseconds(300));
    try {
        client->StartTls("localhost", Certificates().CAFile());
        FAIL() << "no error";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.Code(), NetError::TimedOut);
    }
    EXPECT_FALSE(client->IsConnected());
}

} // namespace
} // namespace sendolin
