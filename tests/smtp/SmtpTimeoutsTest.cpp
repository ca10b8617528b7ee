// The time limits of the SMTP session: each phase of the dialogue waits no
// longer than its own limit, and running out ends the send cleanly.
#include "smtp/SmtpClient.h"

#include "PrivateTempFolder.h"
#include "SessionServer.h"
#include "SmtpFixtures.h"
#include "mail/Message.h"
#include "net/ConnectionClosedError.h"
#include "net/NetFixtures.h"
#include "net/NetworkError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <ostream>
#include <thread>

namespace sendolin {
namespace {

using test::FakeServer;

TEST(SmtpTimeoutsTest, TheFactoriesGiveTheRfcValuesOrOneValueEverywhere)
{
    using std::chrono::milliseconds;
    EXPECT_EQ(SmtpTimeouts::Rfc5321(), (SmtpTimeouts{.Connect = milliseconds(30000),
                                                     .Command = milliseconds(300000),
                                                     .DataInitiation = milliseconds(120000),
                                                     .DataBlock = milliseconds(180000),
                                                     .DataTermination = milliseconds(600000)}));
    const TimeLimit seven = milliseconds(7000);
    EXPECT_EQ(SmtpTimeouts::Uniform(7), (SmtpTimeouts{seven, seven, seven, seven, seven}));
    // So many seconds stay a limit.
    const TimeLimit most = std::chrono::seconds(INT_MAX);
    EXPECT_EQ(SmtpTimeouts::Uniform(INT_MAX), (SmtpTimeouts{most, most, most, most, most}));
    const SmtpTimeouts none = SmtpTimeouts::None();
    EXPECT_EQ(SmtpTimeouts::Uniform(0), none);
    EXPECT_EQ(SmtpTimeouts::Uniform(-3), none);
    for (const TimeLimit& limit :
         {none.Connect, none.Command, none.DataInitiation, none.DataBlock, none.DataTermination})
        EXPECT_FALSE(limit);
}

// A session's bounds: each limit once per phase, more for many recipients
// and much data, none when a limit they draw on is none, and sums that
// cannot overflow whatever the limits, the size or the count.
TEST(SmtpTimeoutsTest, TheSessionsBoundsGrowWithRecipientsAndDataAndNeedEveryLimit)
{
    using std::chrono::hours;
    using std::chrono::minutes;
    using std::chrono::seconds;
    const SmtpTimeouts one = SmtpTimeouts::Uniform(1);
    EXPECT_EQ(one.OpeningLimit(), seconds(4));
    EXPECT_EQ(one.DeliveryLimit(0, 1), seconds(5));
    EXPECT_EQ(one.DeliveryLimit(SmtpTimeouts::kDataPerBlockLimit - 1, SmtpTimeouts::kRecipientsPerLimit - 1),
              seconds(5));
    EXPECT_EQ(one.DeliveryLimit(0, SmtpTimeouts::kRecipientsPerLimit), seconds(6));
    EXPECT_EQ(one.DeliveryLimit(SmtpTimeouts::kDataPerBlockLimit, 1), seconds(6));
    EXPECT_EQ(one.DeliveryLimit(-1, 0), seconds(5));

    const SmtpTimeouts rfc = SmtpTimeouts::Rfc5321();
    EXPECT_EQ(rfc.OpeningLimit(), seconds(30) + minutes(15));
    // 10 MiB: 40 blocks of data at 256 KiB each, and the first.
    EXPECT_EQ(rfc.DeliveryLimit(10 * 1024 * 1024, 25), minutes(4 * 5 + 2 + 41 * 3 + 10));

    SmtpTimeouts withoutDataBlock = rfc;
    withoutDataBlock.DataBlock.reset();
    EXPECT_EQ(withoutDataBlock.OpeningLimit(), rfc.OpeningLimit());
    EXPECT_FALSE(withoutDataBlock.DeliveryLimit(1, 1));
    EXPECT_FALSE(SmtpTimeouts::None().OpeningLimit());

    const SmtpTimeouts most = SmtpTimeouts::Uniform(INT_MAX);
    EXPECT_EQ(most.DeliveryLimit(INT64_MAX, SIZE_MAX), hours(24 * 365 * 100));
    SmtpTimeouts negative = one;
    negative.Command = std::chrono::milliseconds(-5000);
    EXPECT_EQ(negative.OpeningLimit(), seconds(1));
}

// A server that answers every command within the limit, but each only after
// a third of it: no single wait runs out, yet the session ends at its bound
// (here 19 limits), long before the message is complete.
TEST(SmtpSessionBoundTest, AServerSlowAtEveryStepWithinItsLimitIsStoppedAtTheSessionsBound)
{
    constexpr std::chrono::milliseconds kLimit(450);
    constexpr int kRecipients = 100;
    std::atomic<int> answers = 0;
    std::atomic<bool> endOfData = false;
    test::SessionServer server([&](test::SessionServer& self, int socket) {
        const auto answer = [&](std::string_view reply) {
            std::this_thread::sleep_for(kLimit / 3);
            ++answers;
            return test::SessionServer::SendAll(socket, reply);
        };
        if (!answer("220 slow.test\r\n"))
            return;
        while (!self.Stopping()) {
            const std::string line = test::SessionServer::ReadLine(socket);
            if (line.empty())
                return;
            if (line.starts_with("Data")) {
                answer("354 go\r\n");
                for (std::string data; data != ".\r\n" && !data.empty();)
                    data = test::SessionServer::ReadLine(socket);
                endOfData = true;
            }
            if (!answer("250 ok\r\n"))
                return;
        }
    });
    SmtpClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(server.Port());
    client.SetTimeLimits({kLimit, kLimit, kLimit, kLimit, kLimit});
    Message message;
    message.From().SetText("absender@example.test");
    for (int i = 0; i < kRecipients; ++i)
        message.To().Add().SetAddress("to" + std::to_string(i) + "@example.test");
    try {
        client.ConnectToHost();
        client.DeliverMessage(message);
        FAIL() << "the session ran to its end";
    } catch (const NetworkError& error) {
        FAIL() << "a single wait ran out: " << error.Message();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), LineConnection::kOverallTimeoutText);
    }
    EXPECT_FALSE(client.Connection().SocketHandle().IsOpen());
    client.CloseConnection();
    EXPECT_FALSE(endOfData);
    // Greeting, EHLO, RSET, MAIL and every RCPT would have been answered.
    EXPECT_LT(answers, 4 + kRecipients);
}

// The replies of a server that answers everything up to the command before
// the step it stalls at.
const std::vector<std::string> UpToData = {"S: 220 fake.test ESMTP", "C:", "S: 250 fake.test", "C:",
                                           "S: 250 Reset",           "C:", "S: 250 Sender ok", "C:",
                                           "S: 250 Recipient ok",    "C:"};

std::vector<std::string> Then(std::initializer_list<std::string> steps)
{
    std::vector<std::string> script = UpToData;
    script.insert(script.end(), steps);
    return script;
}

struct StallCase {
    const char* name;
    std::vector<std::string> script; // empty: a port whose connects never complete
    TimeLimit SmtpTimeouts::*limit;  // the one limit that must end the wait
    size_t attachmentSize;
};

void PrintTo(const StallCase& c, std::ostream* out)
{
    *out << c.name;
}

class SmtpClientStallTest : public ::testing::TestWithParam<StallCase> {};

TEST_P(SmtpClientStallTest, AServerThatStopsAnsweringEndsTheSendWith10060WithinItsPhasesLimit)
{
    const StallCase& param = GetParam();
    ASSERT_TRUE(test::TempFolderIsPrivate());
    const test::TempDir files;
    Message message;
    message.From().SetAddress("absender@example.test");
    message.To().Add().SetAddress("to@example.test");
    message.SetBody({"Hallo"});
    message.Parts().AddAttachment(files.Write("anhang.bin", std::string(param.attachmentSize, 'x')));

    // Every other phase has a limit far beyond the guard below, so a wait
    // under the wrong limit shows as a failure, not as a hang.
    SmtpTimeouts limits = SmtpTimeouts::Uniform(30);
    limits.*param.limit = std::chrono::milliseconds(1000);
    SmtpClient smtp;
    smtp.SetTimeLimits(limits);
    smtp.SetHost("127.0.0.1");
    std::optional<FakeServer> server;
    std::optional<test::FullBacklogPort> silent;
    if (param.script.empty()) {
        silent.emplace();
        smtp.SetPort(silent->Port());
    } else {
        server.emplace(param.script);
        smtp.SetPort(server->Port());
    }

    const auto start = std::chrono::steady_clock::now();
    try {
        smtp.ConnectToHost();
        smtp.DeliverMessage(message);
        FAIL() << "no error";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.Code(), NetError::TimedOut);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(smtp.Connection().SocketHandle().IsOpen());
    smtp.CloseConnection();
    EXPECT_EQ(test::SendolinTempFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Phases, SmtpClientStallTest,
                         ::testing::Values(StallCase{"NoConnection", {}, &SmtpTimeouts::Connect, 1},
                                           StallCase{"NoGreeting", {"W"}, &SmtpTimeouts::Command, 1},
                                           StallCase{"NoReplyToData", Then({"W"}), &SmtpTimeouts::DataInitiation, 1},
                                           // More data than the socket buffers on both ends hold.
                                           StallCase{"DataNotRead", Then({"S: 354 Go ahead", "W"}),
                                                     &SmtpTimeouts::DataBlock, 16 * 1024 * 1024},
                                           StallCase{"NoReplyToEndOfData", Then({"S: 354 Go ahead", "D:", "W"}),
                                                     &SmtpTimeouts::DataTermination, 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that sends blank lines without end, from the greeting on or in
// place of the answer to the end of data: however the lines come, the send
// ends, by the reply's line cap (blank lines count) or by the time limit
// (checked before every receive, also while lines keep coming).
struct FloodCase {
    const char* name;
    bool afterEndOfData;
    int linesPerBurst; // sent every 10 ms; 0: as fast as the socket takes them
    bool timesOut;     // else the line cap ends it
};

void PrintTo(const FloodCase& c, std::ostream* out)
{
    *out << c.name;
}

// Answers the dialogue up to and including the end-of-data line, except
// for that line's answer; false when the client closed before.
bool AnswerUpToEndOfData(int socket)
{
    using test::SessionServer;
    SessionServer::SendAll(socket, "220 flood.test\r\n");
    for (;;) {
        const std::string line = SessionServer::ReadLine(socket);
        if (line.empty())
            return false;
        if (!line.starts_with("Data")) {
            SessionServer::SendAll(socket, "250 ok\r\n");
            continue;
        }
        SessionServer::SendAll(socket, "354 go\r\n");
        for (std::string data; data != ".\r\n";) {
            data = SessionServer::ReadLine(socket);
            if (data.empty())
                return false;
        }
        return true;
    }
}

test::SessionServer::Session Flood(const FloodCase& c)
{
    return [c](test::SessionServer& server, int socket) {
        if (c.afterEndOfData && !AnswerUpToEndOfData(socket))
            return;
        std::string lines;
        for (int i = 0; i < (c.linesPerBurst > 0 ? c.linesPerBurst : 32 * 1024); ++i)
            lines += "\r\n";
        while (!server.Stopping() && test::SessionServer::SendAll(socket, lines)) {
            if (c.linesPerBurst > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
}

class SmtpFloodTest : public ::testing::TestWithParam<FloodCase> {};

TEST_P(SmtpFloodTest, BlankLinesWithoutEndEndTheSend)
{
    const FloodCase& c = GetParam();
    test::SessionServer server(Flood(c));
    SmtpClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(server.Port());
    client.SetTimeLimits(SmtpTimeouts::Uniform(2));
    Message message;
    message.From().SetText("absender@example.test");
    message.To().Add().SetAddress("to@example.test");
    try {
        client.ConnectToHost();
        client.DeliverMessage(message);
        FAIL() << "the send ended without an error";
    } catch (const NetworkError& error) {
        EXPECT_TRUE(c.timesOut) << error.Message();
        EXPECT_EQ(error.Code(), NetError::TimedOut);
    } catch (const Error& error) {
        EXPECT_FALSE(c.timesOut) << error.Message();
        EXPECT_EQ(error.Message(), "Die Antwort des Servers hat mehr als 1000 Zeilen.");
    }
    client.CloseConnection();
}

INSTANTIATE_TEST_SUITE_P(Floods, SmtpFloodTest,
                         ::testing::Values(FloodCase{"FastFloodForTheGreeting", false, 0, false},
                                           FloodCase{"SteadyFloodForTheGreeting", false, 2, true},
                                           FloodCase{"SteadyFloodAfterTheEndOfData", true, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sendolin
