#include "net/LineConnection.h"

#include "NetFixtures.h"
#include "net/ConnectionClosedError.h"
#include "net/NetworkError.h"
#include "net/PlainTransport.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <thread>

namespace sendolin {
namespace {

using test::ConnectedClient;
using test::FakeServer;

struct Status {
    ConnectionStatus status;
    std::string text;
    bool operator==(const Status&) const = default;
};

// A user's cancel: another thread aborts while this one waits for a reply
// that never comes. The wait ends in an error, nothing more goes out, and
// the connection cannot connect again until the abort is cleared.
TEST(LineConnectionTest, AbortFromAnotherThreadEndsTheWaitAndConnectingUntilCleared)
{
    FakeServer server({"S: 220 ready", "C:", "W"});
    auto client = ConnectedClient(server);
    EXPECT_EQ(client->ReceiveLine(), "220 ready");
    client->SendLine("NOOP");
    client->Flush();
    std::thread cancel([&client] { client->Abort(); });
    EXPECT_THROW(client->ReadReply().code, Error);
    cancel.join();
    EXPECT_THROW(client->SendLine("after the abort"), Error);
    client->CloseConnection();

    try {
        client->ConnectToHost();
        ADD_FAILURE() << "connected although aborted";
    } catch (const NetworkError& e) {
        EXPECT_EQ(e.Code(), NetError::ConnectionAborted);
    }
    client->ClearAbort();
    client->ConnectToHost();
    EXPECT_EQ(client->ReceiveLine(), "220 ready");
    client->CloseConnection();
    EXPECT_EQ(server.Lines(), std::vector<std::string>{"NOOP"});
}

TEST(LineConnectionTest, LineThenOrderlyCloseRaisesOnTheNextReadAndDropsTheSocketOnce)
{
    FakeServer server({"R: abc\r\n", "X"});
    auto client = ConnectedClient(server);
    std::vector<Status> statuses;
    client->Progress().OnStatus = [&](ConnectionStatus status, const std::string& text) {
        statuses.push_back({status, text});
    };

    EXPECT_EQ(client->ReceiveLine(), "abc");
    EXPECT_THROW(client->ReceiveLine(), ConnectionClosedError);
    EXPECT_THROW(client->ReceiveLine(), ConnectionClosedError);
    EXPECT_THROW(client->SendLine("x"), ConnectionClosedError);

    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(statuses,
              (std::vector<Status>{{ConnectionStatus::Disconnecting, "Verbindung zu 127.0.0.1 wird getrennt."},
                                   {ConnectionStatus::Disconnected, "Nicht verbunden."}}));
}

TEST(LineConnectionTest, CloseWithAPartialLineLeavesItBufferedOnce)
{
    FakeServer server({"R: abc\r\ndef", "X"});
    auto client = ConnectedClient(server);
    EXPECT_EQ(client->ReceiveLine(), "abc");
    EXPECT_EQ(client->ReceiveLine(), "");
    EXPECT_THROW(client->ReceiveLine(), ConnectionClosedError);

    // The same input read as replies.
    client = ConnectedClient(server);
    const Reply reply = client->ReadReply();
    EXPECT_EQ(reply.code, 0);
    EXPECT_EQ(reply.LastLine(), "abc");
    EXPECT_THROW(client->ReadReply(), ConnectionClosedError);
}

TEST(LineConnectionTest, ReceiveLineCutsAtLineFeedAndDropsOneCarriageReturn)
{
    FakeServer server({"R: one\r\r\ntwo\nthree;four\r\n"});
    auto client = ConnectedClient(server);
    EXPECT_EQ(client->ReceiveLine(), "one\r");
    EXPECT_EQ(client->ReceiveLine(), "two");
    EXPECT_EQ(client->ReceiveLine(), "three;four");
}

TEST(LineConnectionTest, EachTextAndLineGoesOutAsItIs)
{
    FakeServer server({});
    auto client = ConnectedClient(server);
    client->SendText("");
    client->SendLine("");
    client->SendText("a");
    client->SendLine("b");
    for (const char* line : {"c", "", "d\ne"})
        client->SendLine(line);
    client->CloseConnection();

    const auto connections = server.Connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].received, "\r\nab\r\nc\r\n\r\nd\ne\r\n");
    EXPECT_EQ(connections[0].lines, (std::vector<std::string>{"", "ab", "c", "", "d\ne"}));
}

TEST(LineConnectionTest, ANeverOpenedConnectionRaisesOnEveryReadAndWrite)
{
    LineConnection connection;
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_THROW(connection.SendLine("x"), ConnectionClosedError);
    EXPECT_THROW(connection.ReceiveLine(), ConnectionClosedError);
    EXPECT_THROW(connection.ReadReply(), ConnectionClosedError);
    connection.CloseConnection();
}

TEST(LineConnectionTest, PeerClosingDuringSendsRaisesInsteadOfEndingTheProcess)
{
    FakeServer server({"X"});
    auto client = ConnectedClient(server);
    const std::string block(65536, 'x');
    bool raised = false;
    try {
        for (int i = 0; i < 1000; ++i)
            client->SendText(block);
    } catch (const ConnectionClosedError&) {
        raised = true;
    } catch (const NetworkError& error) {
        raised = true;
        EXPECT_TRUE(error.Code() == NetError::Shutdown || error.Code() == NetError::ConnectionReset) << error.Message();
    }
    EXPECT_TRUE(raised);
}

// Lines "line 0000001 ...", each 32 bytes with CR LF, and "." at the end,
// made as they are read so that the stream holds no memory of its size.
class GeneratedLines : public platform::Stream {
public:
    explicit GeneratedLines(int64_t lines) : lines_(lines) {}

    int64_t Size() override { return lines_ * kLineSize + 3; }
    int64_t Position() override { return position_; }
    void SetPosition(int64_t position) override { position_ = position; }
    size_t Read(char* buffer, size_t count) override
    {
        size_t done = 0;
        for (; done < count && position_ < Size(); ++done, ++position_)
            buffer[done] = ByteAt(position_);
        return done;
    }
    void Write(const char*, size_t) override { throw std::logic_error("read only"); }

    static std::string Line(int64_t index)
    {
        char number[24];
        std::snprintf(number, sizeof number, "%07lld", static_cast<long long>(index));
        return "line " + std::string(number) + " abcdefghijklmnopq";
    }

private:
    static constexpr int64_t kLineSize = 32;

    char ByteAt(int64_t position)
    {
        if (position >= lines_ * kLineSize)
            return ".\r\n"[position - lines_ * kLineSize];
        const int64_t index = position / kLineSize;
        if (index != cachedIndex_) {
            cached_ = Line(index) + "\r\n";
            cachedIndex_ = index;
        }
        return cached_[static_cast<size_t>(position % kLineSize)];
    }

    int64_t lines_;
    int64_t position_ = 0;
    int64_t cachedIndex_ = -1;
    std::string cached_;
};

// Passes everything to the plain socket transport and notes the size of
// every send it is handed.
class RecordingTransport : public Transport {
public:
    RecordingTransport(Socket& socket, std::vector<size_t>& sends) : plain_(socket), sends_(sends) {}

    std::ptrdiff_t Send(const char* data, size_t length, TimeLimit limit) override
    {
        sends_.push_back(length);
        return plain_.Send(data, length, limit);
    }
    std::ptrdiff_t Receive(char* buffer, size_t length) override { return plain_.Receive(buffer, length); }
    bool WaitReadable(TimeLimit limit) override { return plain_.WaitReadable(limit); }
    void Close() noexcept override {}
    NetError LastError() const override { return plain_.LastError(); }

private:
    PlainTransport plain_;
    std::vector<size_t>& sends_;
};

TEST(LineConnectionTest, SentTextGoesOutInBlocksOfSendBufferSize)
{
    constexpr int64_t kLines = 100000;
    constexpr int kPiece = 10000;
    FakeServer server({"D:", "S: 250 ok"});
    auto client = ConnectedClient(server);
    std::vector<size_t> sends;
    client->SetTransport(std::make_unique<RecordingTransport>(client->SocketHandle(), sends));
    client->SetSendBufferSize(kPiece);
    std::vector<std::pair<WorkMode, int64_t>> begins;
    int64_t worked = 0;
    int ends = 0;
    WorkProgress& progress = client->Progress();
    progress.OnWorkBegin = [&](WorkMode mode, int64_t size) { begins.emplace_back(mode, size); };
    progress.OnWork = [&](WorkMode, int64_t count) { worked = count; };
    progress.OnWorkEnd = [&](WorkMode) { ++ends; };

    GeneratedLines stream(kLines);
    {
        const WorkPhase phase(progress, WorkMode::Write, stream.Size());
        // Pieces of sizes that do not add up to whole blocks.
        std::string piece;
        for (size_t size = 1; stream.Position() < stream.Size(); size = size * 3 % (kPiece - 1) + 1) {
            piece.resize(std::min<size_t>(size, static_cast<size_t>(stream.Size() - stream.Position())));
            stream.Read(piece.data(), piece.size());
            client->SendText(piece);
        }
        client->Flush();
        // Write work counts what the server has acknowledged; its reply
        // comes after it has taken everything.
        EXPECT_EQ(client->ReadReply().code, 250);
    }
    client->CloseConnection();
    EXPECT_NE(dynamic_cast<PlainTransport*>(&client->ActiveTransport()), nullptr);

    EXPECT_LE(*std::max_element(sends.begin(), sends.end()), static_cast<size_t>(kPiece));
    EXPECT_EQ(std::accumulate(sends.begin(), sends.end(), int64_t{0}), stream.Size());
    EXPECT_EQ(begins, (std::vector<std::pair<WorkMode, int64_t>>{{WorkMode::Write, stream.Size()}}));
    EXPECT_EQ(worked, stream.Size());
    EXPECT_EQ(ends, 1);

    const std::vector<std::string> lines = server.Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kLines + 1));
    for (int64_t i = 0; i < kLines; ++i)
        ASSERT_EQ(lines[static_cast<size_t>(i)], GeneratedLines::Line(i)) << i;
    EXPECT_EQ(lines.back(), ".");
}

} // namespace
} // namespace sendolin
