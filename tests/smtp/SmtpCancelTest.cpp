// A cancel while the message goes out to a server that reads slowly: the
// connection ends abortively, so what the system still holds, the
// end-of-data line included, never reaches the server, and the progress
// counts what the server has taken rather than what the system was handed.
#include "smtp/SmtpClient.h"

#include "SessionServer.h"
#include "mail/Message.h"
#include "platform/Error.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <optional>
#include <thread>

namespace sendolin {
namespace {

using test::SessionServer;
using namespace std::chrono_literals;

// What the slow server has seen of the message data.
struct SlowServerLog {
    std::atomic<size_t> received = 0;
    std::atomic<bool> endOfData = false;
};

// Answers the dialogue at once, then reads the message data a kilobyte at
// a time, about 50 KB/s, and stores the message once its end-of-data line
// has come.
SessionServer::Session SlowSmtp(SlowServerLog& log)
{
    return [&log](SessionServer& server, int socket) {
        SessionServer::SendAll(socket, "220 slow.test\r\n");
        for (;;) {
            std::string line = SessionServer::ReadLine(socket);
            if (line.empty())
                return;
            std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::toupper(c); });
            if (line.starts_with("DATA"))
                break;
            SessionServer::SendAll(socket, "250 ok\r\n");
        }
        SessionServer::SendAll(socket, "354 go ahead\r\n");
        std::string data;
        char piece[1024];
        while (!server.Stopping()) {
            const ssize_t count = ::recv(socket, piece, sizeof piece, 0);
            if (count <= 0)
                return;
            data.append(piece, static_cast<size_t>(count));
            log.received += static_cast<size_t>(count);
            if (data.ends_with("\r\n.\r\n")) {
                log.endOfData = true;
                SessionServer::SendAll(socket, "250 stored\r\n");
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
    };
}

TEST(SmtpCancelTest, ACancelHalfWayResetsTheConnectionAndTheServerNeverSeesTheEndOfData)
{
    SlowServerLog log;
    // A small receive buffer: the server's system takes in little more than
    // the server reads.
    SessionServer server(SlowSmtp(log), 4096);
    test::TempDir folder;
    Message message;
    message.From().SetText("absender@example.test");
    message.To().Add().SetAddress("to@example.test");
    // About 66 KB on the wire: all of it, and the end-of-data line, fits into
    // the client's socket buffer at once.
    message.Parts().AddAttachment(folder.Write("daten.bin", std::string(48 * 1024, 'x')));
    constexpr size_t kHalfWay = 33 * 1024;

    SmtpClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(server.Port());
    std::atomic<int64_t> acknowledged = 0;
    std::atomic<bool> endHandedOver = false;
    client.Connection().Progress().OnWork = [&acknowledged](WorkMode mode, int64_t count) {
        if (mode == WorkMode::Write)
            acknowledged = count;
    };
    client.OnEndOfData = [&endHandedOver] { endHandedOver = true; };
    std::optional<std::string> failure;
    std::thread sending([&] {
        try {
            client.ConnectToHost();
            client.DeliverMessage(message);
        } catch (const Error& error) {
            failure = error.Message();
        }
    });

    while (log.received < kHalfWay && !server.Ended())
        std::this_thread::sleep_for(5ms);
    const int64_t counted = acknowledged;
    const size_t taken = log.received;
    client.Connection().Abort();
    sending.join();
    client.CloseConnection();
    while (!server.Ended())
        std::this_thread::sleep_for(5ms);

    ASSERT_TRUE(failure) << "the message was delivered before the cancel";
    EXPECT_TRUE(endHandedOver) << "the end-of-data line was still to be written: the cancel was not the hard case";
    EXPECT_FALSE(log.endOfData) << "the server received the end of the message after the cancel";
    EXPECT_LT(log.received.load(), kHalfWay * 2 - 1024);
    // What the server's system holds beyond what it has read is at most its
    // small buffer.
    EXPECT_LE(counted, static_cast<int64_t>(taken + 16 * 1024));
}

} // namespace
} // namespace sendolin
