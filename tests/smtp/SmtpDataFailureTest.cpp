// Failures that stop a message midway. What the server has received must
// never pass for a whole message: no end-of-data line after a failure, no
// command inside the message data, and an attachment that cannot be opened
// stops the delivery before MAIL.
#include "smtp/SmtpClient.h"

#include "SmtpFixtures.h"
#include "mail/Message.h"
#include "net/NetError.h"
#include "net/NetworkError.h"
#include "platform/PlatformErrors.h"
#include "support/FakeServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace sendolin {
namespace {

using test::FakeServer;
using test::SmtpResponder;

class SmtpDataFailureTest : public ::testing::Test {
protected:
    SmtpDataFailureTest()
    {
        message.From().SetText("absender@example.test");
        message.To().Add().SetAddress("to@example.test");
        message.SetSubject("Betreff");
        message.SetBody({"Hallo"});
    }

    std::exception_ptr Send(const FakeServer& server) { return test::DeliverAndClose(smtp, message, server); }

    static std::string MessageOf(const std::exception_ptr& error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const Error& e) {
            return e.Message();
        }
    }

    test::TempDir dir;
    Message message;
    SmtpClient smtp;
};

TEST_F(SmtpDataFailureTest, AnAttachmentThatCannotBeOpenedStopsTheDeliveryBeforeMail)
{
    FakeServer server(SmtpResponder{});
    const std::string missing = dir.File("fehlt.pdf");
    message.Parts().AddAttachment(missing);

    const std::exception_ptr error = Send(server);

    ASSERT_TRUE(error);
    EXPECT_EQ(MessageOf(error), "Datei " + missing + " kann nicht geöffnet werden");
    const std::vector<std::string> lines = server.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "Quit") << "nothing but the greeting's EHLO and the goodbye";
}

// /proc/self/mem opens, so the check before MAIL passes, but its first page
// cannot be read: an attachment that fails once the message data has begun.
TEST_F(SmtpDataFailureTest, AnAttachmentThatFailsAfterDataHasBegunLeavesTheMessageUnfinished)
{
    FakeServer server(SmtpResponder{});
    message.Parts().AddAttachment("/proc/self/mem");

    const std::exception_ptr error = Send(server);

    ASSERT_TRUE(error);
    EXPECT_EQ(MessageOf(error), "Datei /proc/self/mem kann nicht gelesen werden");
    const FakeServer::Connection connection = server.Connections().at(0);
    EXPECT_NE(connection.received.find("\r\nData\r\n"), std::string::npos);
    EXPECT_EQ(connection.received.find("\r\n.\r\n"), std::string::npos) << "no end-of-data line";
    EXPECT_NE(connection.lines.back(), "Quit") << "no command inside the message data";
    EXPECT_FALSE(smtp.Connection().IsConnected());
}

// The size was measured before MAIL (and declared with SIZE); a file that
// grows while the message goes out must not carry it beyond, and ends the
// delivery without the end-of-data line, whether the server announced SIZE
// or not.
TEST_F(SmtpDataFailureTest, AnAttachmentThatGrowsDuringTheSendEndsItWithoutTheEndOfData)
{
    for (const char* ehlo : {"250 fake.test", "250-fake.test\r\n250 SIZE 1000000"}) {
        SCOPED_TRACE(ehlo);
        SmtpResponder responder;
        responder.replies["EHLO"] = ehlo;
        FakeServer server(responder);
        const std::string path = dir.Write("wächst.log", std::string(1000, 'a'));
        message.Parts().Clear();
        message.Parts().AddAttachment(path);
        // The header block is the first text of the message: the file grows
        // once the data phase has begun.
        bool grown = false;
        smtp.OnMessageText = [&](std::string_view) {
            if (!std::exchange(grown, true))
                dir.Write("wächst.log", std::string(5000, 'b'));
        };

        const std::exception_ptr error = Send(server);

        ASSERT_TRUE(error);
        EXPECT_EQ(MessageOf(error), "Die Datei " + path +
                                        " hat ihre Größe während des Sendens geändert; die Nachricht wurde nicht "
                                        "gesendet.");
        const FakeServer::Connection connection = server.Connections().at(0);
        EXPECT_NE(connection.received.find("\r\nData\r\n"), std::string::npos);
        EXPECT_EQ(connection.received.find("\r\n.\r\n"), std::string::npos) << "no end-of-data line";
        EXPECT_EQ(connection.received.find("YmJi"), std::string::npos) << "nothing of the grown file";
    }
}

TEST_F(SmtpDataFailureTest, AResetDuringDataEndsTheDeliveryWithTheSocketError)
{
    // The server takes a few lines of the message, then resets the connection.
    FakeServer server({"S: 220 fake.test", "C:", "S: 250 ok", "C:", "S: 250 ok", "C:", "S: 250 ok", "C:", "S: 250 ok",
                       "C:", "S: 354 go ahead", "C:", "C:", "C:", "Z"});
    message.Parts().AddAttachment(dir.Write("gross.bin", std::string(8 * 1024 * 1024, 'x')));

    const std::exception_ptr error = Send(server);

    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const NetworkError& e) {
        EXPECT_EQ(e.Code(), NetError::ConnectionReset) << e.Message();
    }
    const std::vector<std::string> lines = server.Lines();
    EXPECT_EQ(lines.at(4), "Data");
    EXPECT_EQ(lines.size(), 8u) << "the three lines of data the server read, and nothing more";
}

// The dialogue up to DATA's go-ahead, with the extra step given in place of
// the plain "354".
std::vector<std::string> UpToGoAhead(std::vector<std::string> rest)
{
    std::vector<std::string> script{"S: 220 fake.test", "C:", "S: 250 fake.test",    "C:", "S: 250 Reset", "C:",
                                    "S: 250 Sender ok", "C:", "S: 250 Recipient ok", "C:"};
    script.insert(script.end(), rest.begin(), rest.end());
    return script;
}

bool HasEndOfData(const std::vector<std::string>& lines)
{
    return std::find(lines.begin(), lines.end(), ".") != lines.end();
}

TEST_F(SmtpDataFailureTest, AReplyBeforeItsCommandIsAProtocolErrorAndTheMessageIsNotEnded)
{
    // "250 extra" comes with the go-ahead; read as the answer to the end of
    // data it would report a message as stored that the server never took.
    FakeServer server(UpToGoAhead({"S: 354 go\r\n250 extra"}));
    EXPECT_EQ(MessageOf(Send(server)), "Der Server hat eine Antwort gesendet, bevor der zugehörige Befehl gesendet "
                                       "war; die Sitzung wurde beendet.");
    EXPECT_FALSE(HasEndOfData(server.Lines()));
}

TEST_F(SmtpDataFailureTest, AServerThatClosesAfterTheEndOfDataLeavesTheDeliveryUncertain)
{
    FakeServer server(UpToGoAhead({"S: 354 go", "D:", "X"}));
    EXPECT_EQ(MessageOf(Send(server)), "Der Server hat die Verbindung nach dem Ende der Nachricht getrennt, ohne den "
                                       "Empfang zu bestätigen; ob die Nachricht zugestellt wurde, ist ungewiss.");
    EXPECT_TRUE(HasEndOfData(server.Lines()));
}

} // namespace
} // namespace sendolin
