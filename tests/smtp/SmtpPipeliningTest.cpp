// RFC 2920: with PIPELINING in the EHLO reply, RSET, MAIL, every RCPT and
// DATA leave as one group, and each refusal among the replies ends the
// delivery as it does in lock-step.
#include "smtp/SmtpClient.h"

#include "SmtpFixtures.h"
#include "net/SocketApi.h"
#include "smtp/SmtpReplyError.h"

#include <gtest/gtest.h>

#include <optional>

namespace sendolin {
namespace {

using test::Commands;
using test::FakeServer;

std::string Ehlo()
{
    return "ehlo " + test::HelloName();
}

struct PipelineCase {
    const char* name;
    // The replies to RSET, MAIL, the two RCPTs and DATA, sent together.
    std::string replies;
    // What the server does after them: its steps up to the client's QUIT.
    std::vector<std::string> steps;
    // The refusal the delivery raises: reply code and message; none for a
    // delivery that succeeds.
    std::optional<std::pair<int, std::string>> refusal;
    std::vector<std::string> commandsAfterData;
};

void PrintTo(const PipelineCase& c, std::ostream* out)
{
    *out << c.name;
}

class SmtpPipeliningTest : public ::testing::TestWithParam<PipelineCase> {
protected:
    SmtpPipeliningTest()
    {
        message.SetDate({2024, 5, 6, 7, 8, 9});
        message.From().SetText("Absender <absender@example.test>");
        message.To().Add().SetAddress("eins@example.test");
        message.To().Add().SetAddress("zwei@example.test");
        message.SetSubject("Betreff");
        message.SetBody({"Hallo"});
        // A client that waited for each reply would wait here for ever: the
        // server answers only once the whole group is in.
        smtp.SetTimeLimits(SmtpTimeouts::Uniform(10));
    }

    Message message;
    SmtpClient smtp;
};

TEST_P(SmtpPipeliningTest, TheGroupLeavesWholeAndEachReplyCounts)
{
    const PipelineCase& param = GetParam();
    std::vector<std::string> script = {"S: 220 fake.test ESMTP",
                                       "C:",
                                       "S: 250-fake.test\r\n250-8BITMIME\r\n250 PIPELINING",
                                       "C:",
                                       "C:",
                                       "C:",
                                       "C:",
                                       "C:",
                                       "S: " + param.replies};
    script.insert(script.end(), param.steps.begin(), param.steps.end());
    FakeServer server(script);

    const std::exception_ptr error = test::DeliverAndClose(smtp, message, server);

    if (param.refusal) {
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const SmtpReplyError& refusal) {
            EXPECT_EQ(refusal.ReplyCode(), param.refusal->first);
            EXPECT_EQ(refusal.Message(), param.refusal->second);
        }
    } else {
        EXPECT_FALSE(error);
    }
    std::vector<std::string> expected = {Ehlo(),
                                         "Rset",
                                         "Mail from:<absender@example.test>",
                                         "RCPT to:<eins@example.test>",
                                         "RCPT to:<zwei@example.test>",
                                         "Data"};
    expected.insert(expected.end(), param.commandsAfterData.begin(), param.commandsAfterData.end());
    EXPECT_EQ(Commands(server.Lines()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SmtpPipeliningTest,
    ::testing::Values(
        PipelineCase{"AllAccepted",
                     "250 2.0.0 reset\r\n250 2.1.0 ok\r\n250 2.1.5 ok\r\n251 2.1.5 will forward\r\n354 go ahead",
                     {"D:", "S: 250 2.0.0 queued"},
                     std::nullopt,
                     {".", "Quit"}},
        PipelineCase{"RefusedRsetDoesNotStopIt",
                     "502 5.5.1 not implemented\r\n250 ok\r\n250 ok\r\n250 ok\r\n354 go ahead",
                     {"D:", "S: 250 2.0.0 queued"},
                     std::nullopt,
                     {".", "Quit"}},
        PipelineCase{"SenderRefused",
                     "250 reset\r\n550 5.7.1 sender rejected\r\n503 5.5.1 no sender\r\n503 5.5.1 no sender\r\n"
                     "554 5.5.1 no valid recipients",
                     {},
                     std::pair{550, std::string("550 5.7.1 sender rejected")},
                     {"Quit"}},
        PipelineCase{"RecipientRefusedAndDataRefused",
                     "250 reset\r\n250 ok\r\n550 5.1.1 no such user\r\n250 ok\r\n554 5.5.1 no valid recipients",
                     {},
                     std::pair{550, std::string("550 5.1.1 no such user")},
                     {"Quit"}},
        // An empty message would reach the recipient the server accepted:
        // the connection closes without the end-of-data line, and without
        // QUIT, which the server would read as message text.
        PipelineCase{"RecipientRefusedButDataAccepted",
                     "250 reset\r\n250 ok\r\n250 ok\r\n550 5.1.1 no such user\r\n354 go ahead",
                     {},
                     std::pair{550, std::string("550 5.1.1 no such user")},
                     {}},
        PipelineCase{"DataRefused",
                     "250 reset\r\n250 ok\r\n250 ok\r\n250 ok\r\n451 4.3.0 try again later",
                     {},
                     std::pair{451, std::string("451 4.3.0 try again later")},
                     {"Quit"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A login waits for each of its replies, so RSET's comes first; MAIL, RCPT
// and DATA still leave together after it.
TEST_F(SmtpPipeliningTest, ALoginComesBetweenRsetAndTheGroup)
{
    message.To().Clear();
    message.To().Add().SetAddress("eins@example.test");
    smtp.SetLoginType(LoginType::Password);
    smtp.SetUserId("user");
    smtp.SetPassword("secret");
    FakeServer server({"S: 220 fake.test ESMTP", "C:", "S: 250-fake.test\r\n250-AUTH PLAIN\r\n250 PIPELINING",
                       "C:", "S: 250 reset", "C:", "S: 235 2.7.0 accepted",
                       "C:", "C:", "C:", "S: 250 ok\r\n250 ok\r\n354 go ahead", "D:", "S: 250 queued"});

    ASSERT_FALSE(test::DeliverAndClose(smtp, message, server));

    EXPECT_EQ(Commands(server.Lines()), (std::vector<std::string>{Ehlo(), "Rset", "AUTH PLAIN AHVzZXIAc2VjcmV0",
                                                                  "Mail from:<absender@example.test>",
                                                                  "RCPT to:<eins@example.test>", "Data", ".", "Quit"}));
}

} // namespace
} // namespace sendolin
