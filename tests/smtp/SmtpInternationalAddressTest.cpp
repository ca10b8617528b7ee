#include "smtp/SmtpClient.h"

#include "SmtpFixtures.h"
#include "net/SocketApi.h"
#include "platform/Error.h"
#include "support/TempDir.h"
#include "support/Wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

namespace sendolin {
namespace {

using test::Commands;
using test::FakeServer;
using test::SmtpResponder;

constexpr const char* kPlainEhlo = "250-fake.test\r\n250 HELP";
constexpr const char* kSmtpUtf8Ehlo = "250-fake.test\r\n250-8BITMIME\r\n250-SMTPUTF8\r\n250 HELP";

struct AddressCase {
    const char* name;
    const char* ehloReply;
    std::function<void(Message&)> address;
    // The envelope commands, or the error that stops the delivery before MAIL.
    std::vector<std::string> envelope;
    std::string error;
    // A line that the message data must hold.
    std::string headerLine;
};

void PrintTo(const AddressCase& c, std::ostream* out)
{
    *out << c.name;
}

class SmtpInternationalAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(SmtpInternationalAddressTest, TheEnvelopeCarriesTheWireFormOrNothingIsSent)
{
    const AddressCase& c = GetParam();
    if ((std::string_view(c.name) == "InternationalSenderDomain" ||
         std::string_view(c.name) == "DomainThatIdnaRefuses") &&
        test::RunsUnderWine())
        GTEST_SKIP() << "wine's IdnToAscii follows IDNA 2003";
    SmtpResponder responder;
    responder.replies["EHLO"] = c.ehloReply;
    FakeServer server(responder);
    Message message;
    message.SetDate({2024, 5, 6, 7, 8, 9});
    message.From().SetText("Absender <absender@example.test>");
    message.SetSubject("Betreff");
    message.SetBody({"Hallo"});
    c.address(message);

    SmtpClient smtp;
    std::string error;
    if (const std::exception_ptr failure = test::DeliverAndClose(smtp, message, server)) {
        try {
            std::rethrow_exception(failure);
        } catch (const Error& e) {
            error = e.Message();
        }
    }

    const std::string ehlo = "ehlo " + test::HelloName();
    std::vector<std::string> expected = {ehlo};
    if (c.error.empty()) {
        expected.push_back("Rset");
        expected.insert(expected.end(), c.envelope.begin(), c.envelope.end());
        expected.push_back("Data");
        expected.push_back(".");
    }
    expected.push_back("Quit");
    EXPECT_EQ(error, c.error);
    const std::vector<std::string> lines = server.Lines();
    EXPECT_EQ(Commands(lines), expected);
    if (!c.headerLine.empty()) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.headerLine), lines.end()) << c.headerLine;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SmtpInternationalAddressTest,
    testing::Values(
        AddressCase{"InternationalDomainAsALabels",
                    kPlainEhlo,
                    [](Message& m) { m.To().SetAddressesText("Max <max@bücher.example>"); },
                    {"Mail from:<absender@example.test>", "RCPT to:<max@xn--bcher-kva.example>"},
                    "",
                    "To: \"Max\" <max@xn--bcher-kva.example>"},
        AddressCase{"InternationalSenderDomain",
                    kPlainEhlo,
                    [](Message& m) {
                        m.From().SetAddress("erika@straße.example");
                        m.To().SetAddressesText("to@example.test");
                    },
                    {"Mail from:<erika@xn--strae-oqa.example>", "RCPT to:<to@example.test>"},
                    "",
                    "From: \"Absender\" <erika@xn--strae-oqa.example>"},
        AddressCase{"QuotedNameWithAngleBrackets",
                    kPlainEhlo,
                    [](Message& m) { m.To().SetAddressesText("\"Doe <Sales>\" <j@example.org>"); },
                    {"Mail from:<absender@example.test>", "RCPT to:<j@example.org>"},
                    "",
                    "To: \"Doe <Sales>\" <j@example.org>"},
        AddressCase{"LocalPartOutsideAsciiWithSmtpUtf8",
                    kSmtpUtf8Ehlo,
                    [](Message& m) { m.To().SetAddressesText("Jörg <jörg@bücher.example>"); },
                    {"Mail from:<absender@example.test> SMTPUTF8 BODY=8BITMIME",
                     "RCPT to:<jörg@xn--bcher-kva.example>"},
                    "",
                    "To: =?ISO-8859-1?Q?J=F6rg?= <jörg@xn--bcher-kva.example>"},
        AddressCase{"LocalPartOutsideAsciiWithoutSmtpUtf8",
                    kPlainEhlo,
                    [](Message& m) {
                        m.To().SetAddressesText("to@example.test");
                        m.Cc().SetAddressesText("jörg@example.test");
                    },
                    {},
                    "Die Adresse „jörg@example.test“ enthält Zeichen außerhalb von ASCII vor dem @, und der Server "
                    "nimmt solche Adressen nicht an (SMTPUTF8).",
                    ""},
        AddressCase{"LocalPartOutsideAsciiInReplyToOnly",
                    kPlainEhlo,
                    [](Message& m) {
                        m.To().SetAddressesText("to@example.test");
                        m.ReplyTo().SetAddressesText("jörg@example.test");
                    },
                    {},
                    "Die Adresse „jörg@example.test“ enthält Zeichen außerhalb von ASCII vor dem @, und der Server "
                    "nimmt solche Adressen nicht an (SMTPUTF8).",
                    ""},
        AddressCase{"DomainThatIdnaRefuses",
                    kSmtpUtf8Ehlo,
                    [](Message& m) { m.To().SetAddressesText("max@-bücher.example"); },
                    {},
                    "Die Adresse „max@-bücher.example“ enthält einen Domainnamen, der sich nicht als "
                    "internationaler Domainname (IDNA) schreiben lässt.",
                    ""}),
    [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST(AttachmentNameTest, ALineBreakInTheFileNameStartsNoHeaderLine)
{
    // An empty line would end the part's header and make the rest body text.
    if (test::RunsUnderWine())
        GTEST_SKIP() << "Windows file names hold no line break";
    test::TempDir dir;
    Message message;
    message.SetDate({2024, 5, 6, 7, 8, 9});
    message.From().SetAddress("absender@example.test");
    message.SetBody({"Hallo"});
    message.Parts().AddAttachment(dir.Write("Angebot\r\n\r\nX-Evil=yes.txt", "x"));
    const test::WriterTranscript transcript =
        test::RecordWriter([&](MessageWriter& writer) { writer.WriteMessage(message); });
    ASSERT_FALSE(transcript.error);
    EXPECT_TRUE(test::OnlyCrLfLineEnds(transcript.received));
    EXPECT_EQ(transcript.received.find("\r\nX-Evil"), std::string::npos);
    for (const char* parameter :
         {"        name=\"Angebot    X-Evil=yes.txt\"\r\n", "        filename=\"Angebot    X-Evil=yes.txt\"\r\n"})
        EXPECT_NE(transcript.received.find(parameter), std::string::npos) << transcript.received;
}

} // namespace
} // namespace sendolin
