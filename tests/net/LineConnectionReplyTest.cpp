#include "net/LineConnection.h"

#include "NetFixtures.h"

#include <gtest/gtest.h>

namespace sendolin {
namespace {

using test::ConnectedClient;
using test::FakeServer;

struct ReplyCase {
    const char* name;
    const char* sent; // the bytes the server sends
    std::vector<std::string> lines;
    int code;
};

void PrintTo(const ReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

class LineConnectionReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(LineConnectionReplyTest, ReadsTheWholeReplyAndItsCode)
{
    const ReplyCase& c = GetParam();
    // The close after the reply turns a reader that wants more into a failure
    // rather than a hang.
    FakeServer server({std::string("R: ") + c.sent, "X"});
    auto client = ConnectedClient(server);

    const Reply reply = client->ReadReply();
    EXPECT_EQ(reply.code, c.code);
    EXPECT_EQ(reply.lines, c.lines);
    EXPECT_EQ(reply.LastLine(), c.lines.back());
}

const ReplyCase kReplyCases[] = {
    {"SingleLine", "220 ready\r\n", {"220 ready"}, 220},
    {"ThreeLines", "250-first\r\n250-second\r\n250 last\r\n", {"250-first", "250-second", "250 last"}, 250},
    {"EndsAtShortLine", "250-x\r\n250\r\n", {"250-x", "250"}, 250},
    {"EndMarkIgnoresCase", "abc-first\r\nABC last\r\n", {"abc-first", "ABC last"}, 0},
    {"OtherCodeInsideDoesNotEnd",
     "250-first\r\n251 other\r\n250 last\r\n",
     {"250-first", "251 other", "250 last"},
     250},
    {"NoNumber", "abc\r\n", {"abc"}, 0},
    {"BlankLinesSkippedAndTrailingBlanksRemoved",
     "\r\n   \r\n250-a  \r\n\r\n \t\r\n250 b   \r\n",
     {"250-a", "250 b"},
     250},
    {"BareLineFeeds", "250-a\n250 b\n", {"250-a", "250 b"}, 250},
    {"TwoRepliesInOnePacketLeaveTheSecondBuffered", "220 one\r\n221 two\r\n", {"220 one"}, 220},
};

INSTANTIATE_TEST_SUITE_P(Replies, LineConnectionReplyTest, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineConnectionTest, AnyReplyIsReadWholeAndLeavesTheConnectionOpen)
{
    FakeServer server({"C:", "S: 500-first\r\n500 bad command", "C:", "S: 500 bad command", "S: 221 extra"});
    auto client = ConnectedClient(server);

    const Reply reply = client->SendCommand("NOOP");
    EXPECT_EQ(reply.code, 500);
    EXPECT_EQ(reply.lines, (std::vector<std::string>{"500-first", "500 bad command"}));
    EXPECT_EQ(reply.LastLine(), "500 bad command");
    EXPECT_TRUE(client->IsConnected());

    EXPECT_EQ(client->SendCommand("NOOP").code, 500);
    // A reply without a command before it.
    EXPECT_EQ(client->ReadReply().code, 221);

    client->CloseConnection();
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"NOOP", "NOOP"}));
}

} // namespace
} // namespace sendolin
