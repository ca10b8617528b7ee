// A server that sends without end: a line that never ends, a reply whose
// lines never end. The connection gives up at its limits, closes and says
// why, and whatever the server sends, the memory it takes stays bounded
// (bench/net/endless_reply.py measures it).
#include "net/LineConnection.h"

#include "NetFixtures.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace sendolin {
namespace {

using test::ConnectedClient;
using test::FakeServer;

constexpr size_t kLongest = LineConnection::kMaxLineLength;

std::string Lines(size_t count, const std::string& line)
{
    std::string lines;
    for (size_t i = 0; i < count; ++i)
        lines += line;
    return lines;
}

struct LimitCase {
    const char* name;
    std::string sent;  // what the server sends before it waits
    std::string error; // the error; empty when the reply is read
};

void PrintTo(const LimitCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::string kLineTooLong = "Eine Zeile des Servers ist länger als 65536 Bytes.";
const std::string kTooManyLines = "Die Antwort des Servers hat mehr als 1000 Zeilen.";

const LimitCase kLimitCases[] = {
    {"EndlessLine", "220 " + std::string(4 * kLongest, 'x'), kLineTooLong},
    {"LineOneLongerThanTheLimit", "220 " + std::string(kLongest - 3, 'x') + "\r\n", kLineTooLong},
    {"LineAtTheLimit", "220 " + std::string(kLongest - 4, 'x') + "\r\n", {}},
    {"TenThousandContinuationLines", Lines(10000, "250-x\r\n") + "250 end\r\n", kTooManyLines},
    {"EndlessContinuationLines", Lines(20000, "250-x\r\n"), kTooManyLines},
    {"ThousandLines", Lines(999, "250-x\r\n") + "250 end\r\n", {}},
};

class ReplyLimitsTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ReplyLimitsTest, ReplyBeyondALimitClosesTheConnection)
{
    const LimitCase& c = GetParam();
    // The server holds the connection open: only the limit ends the reading.
    FakeServer server({"R: " + c.sent, "W"});
    auto client = ConnectedClient(server);

    if (c.error.empty()) {
        EXPECT_GT(client->ReadReply().code, 0);
        EXPECT_TRUE(client->IsConnected());
        return;
    }
    try {
        client->ReadReply();
        FAIL() << "no error raised";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), c.error);
    }
    EXPECT_FALSE(client->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Limits, ReplyLimitsTest, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sendolin
