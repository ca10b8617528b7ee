#include "net/LineConnection.h"

#include "net/ConnectionClosedError.h"
#include "net/NetworkError.h"
#include "net/PlainTransport.h"
#include "NetFixtures.h"
#include "platform/CodePage.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace sendolin {
namespace {

using test::ConnectedClient;
using test::FakeServer;

struct Status {
    ConnectionStatus status;
    std::string text;
    bool operator==(const Status&) const = default;
};

TEST(IdTCPConnectionTest, LineThenOrderlyCloseRaisesOnTheNextReadAndDropsTheSocketOnce)
{
    FakeServer server({"R: abc\r\n", "X"});
    auto client = ConnectedClient(server);
    std::vector<Status> statuses;
    int disconnects = 0;
    client->OnStatus = [&](NetComponent&, ConnectionStatus status, const std::string& text) {
        statuses.push_back({status, text});
    };
    client->OnDisconnected = [&](NetComponent&) { ++disconnects; };

    EXPECT_EQ(client->ReceiveLine(), "abc");
    EXPECT_THROW(client->ReceiveLine(), ConnectionClosedError);
    EXPECT_THROW(client->ReceiveLine(), ConnectionClosedError);
    EXPECT_THROW(client->SendLine("x"), ConnectionClosedError);

    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(statuses, (std::vector<Status>{{hsDisconnecting, "Verbindung zu 127.0.0.1 wird getrennt."},
                                             {hsDisconnected, "Nicht verbunden."}}));
}

TEST(IdTCPConnectionTest, CloseWithAPartialLineLeavesItBufferedOnce)
{
    FakeServer server({"R: abc\r\ndef", "X"});
    auto client = ConnectedClient(server);
    EXPECT_EQ(client->ReceiveLine(), "abc");
    EXPECT_EQ(client->ReceiveLine(), "");
    EXPECT_TRUE(client->LineTimedOut());
    EXPECT_EQ(client->BufferedCount(), 3u);
    EXPECT_THROW(client->ReceiveLine(), ConnectionClosedError);

    // The same input read as non-empty lines.
    client = ConnectedClient(server);
    EXPECT_EQ(client->ReceiveNonEmptyLine(), "abc");
    EXPECT_THROW(client->ReceiveNonEmptyLine(), ConnectionClosedError);
}

TEST(IdTCPConnectionTest, ReceiveLineCutsAtTheTerminator)
{
    FakeServer server({"R: one\r\r\ntwo\r\r\nthree;four\r\n"});
    auto client = ConnectedClient(server);
    EXPECT_EQ(client->ReceiveLine("\r\n"), "one\r");
    EXPECT_EQ(client->ReceiveLine(), "two\r");
    EXPECT_EQ(client->ReceiveLine(";"), "three");
    EXPECT_EQ(client->ReceiveLine("\r\n"), "four");
    EXPECT_FALSE(client->LineTimedOut());
}

TEST(IdTCPConnectionTest, FiniteTimeoutWithoutInputReturnsEmptyAndLaterInputStillArrives)
{
    FakeServer server({"C:", "S: late"});
    auto client = ConnectedClient(server);
    EXPECT_EQ(client->ReceiveLine({}, 20), "");
    EXPECT_TRUE(client->LineTimedOut());
    EXPECT_TRUE(client->IsConnected());

    client->SendLine("now");
    EXPECT_EQ(client->ReceiveLine({}, 60000), "late");
    EXPECT_FALSE(client->LineTimedOut());
}

TEST(IdTCPConnectionTest, TakeBytesOfMoreThanBufferedRaisesAndKeepsTheBuffer)
{
    FakeServer server({"R: 12345\r\n"});
    auto client = ConnectedClient(server);
    while (client->BufferedCount() < 7)
        client->ReceiveChunk(true, kTimeoutInfinite, true);

    EXPECT_THROW(client->TakeBytes(8), Error);
    EXPECT_EQ(client->BufferedCount(), 7u);
    EXPECT_EQ(client->TakeBytes(3), "123");
    client->DiscardBytes(2);
    EXPECT_EQ(client->TakeBytes(2), "\r\n");
    EXPECT_THROW(client->DiscardBytes(1), Error);
}

TEST(IdTCPConnectionTest, ReceiveExactWaitsForEveryByteAndRaisesWhenThePeerClosesEarly)
{
    FakeServer server({"R: abc", "C:", "R: def", "X"});
    auto client = ConnectedClient(server);
    char bytes[4] = {};
    client->SendLine("more");
    client->ReceiveExact(bytes, 4);
    EXPECT_EQ(std::string(bytes, 4), "abcd");
    EXPECT_THROW(client->ReceiveExact(bytes, 4), ConnectionClosedError);
}

TEST(IdTCPConnectionTest, ASCIIFilterClearsBit7)
{
    FakeServer server({"R: \xE4\xF6x\r\n"});
    auto client = ConnectedClient(server);
    client->SetASCIIFilter(true);
    EXPECT_EQ(client->ReceiveLine(), "dvx");
}

TEST(IdTCPConnectionTest, EachTextAndLineGoesOutAsItIs)
{
    FakeServer server({});
    auto client = ConnectedClient(server);
    client->SendText("");
    client->SendLine("");
    client->SendText("a");
    client->SendLine("b");
    client->SendLines({"c", "", "d\ne"});
    client->SendBytes("fg", 1);
    client->SendInt32(0x01020304, true);
    client->CloseConnection();

    const auto connections = server.Connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].received, "\r\nab\r\nc\r\n\r\nd\ne\r\nf\x01\x02\x03\x04");
    EXPECT_EQ(connections[0].lines, (std::vector<std::string>{"", "ab", "c", "", "d\ne"}));
}

TEST(IdTCPConnectionTest, ANeverOpenedConnectionRaisesOnEveryReadAndWrite)
{
    LineConnection connection;
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_THROW(connection.SendLine("x"), ConnectionClosedError);
    EXPECT_THROW(connection.ReceiveLine(), ConnectionClosedError);
    EXPECT_THROW(connection.ReadReply(), ConnectionClosedError);
    EXPECT_EQ(connection.LastReplyLine(), "");
    connection.CloseConnection();
}

TEST(IdTCPConnectionTest, PeerClosingDuringSendsRaisesInsteadOfEndingTheProcess)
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
        largestRead = std::max(largestRead, count);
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

    size_t largestRead = 0;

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

    std::ptrdiff_t Send(const char* data, size_t length, int timeout) override
    {
        sends_.push_back(length);
        return plain_.Send(data, length, timeout);
    }
    std::ptrdiff_t Receive(char* buffer, size_t length) override { return plain_.Receive(buffer, length); }
    bool WaitReadable(int timeout) override { return plain_.WaitReadable(timeout); }
    void Close() noexcept override {}
    NetError LastError() const override { return plain_.LastError(); }

private:
    PlainTransport plain_;
    std::vector<size_t>& sends_;
};

TEST(IdTCPConnectionTest, SendStreamSendsEveryByteInPiecesOfSendBufferSize)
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
    client->OnWorkBegin = [&](NetComponent&, WorkMode mode, int64_t size) { begins.emplace_back(mode, size); };
    client->OnWork = [&](NetComponent&, WorkMode, int64_t count) { worked = count; };
    client->OnWorkEnd = [&](NetComponent&, WorkMode) { ++ends; };

    GeneratedLines stream(kLines);
    stream.SetPosition(123);
    client->SendStream(stream, true);
    EXPECT_EQ(client->ReadReply(), 250);
    client->CloseConnection();
    EXPECT_NE(dynamic_cast<PlainTransport*>(&client->ActiveTransport()), nullptr);

    EXPECT_LE(stream.largestRead, static_cast<size_t>(kPiece));
    EXPECT_LE(*std::max_element(sends.begin(), sends.end()), static_cast<size_t>(kPiece));
    EXPECT_EQ(std::accumulate(sends.begin(), sends.end(), int64_t{0}), stream.Size());
    EXPECT_EQ(begins, (std::vector<std::pair<WorkMode, int64_t>>{{wmWrite, stream.Size()}}));
    EXPECT_EQ(worked, stream.Size());
    EXPECT_EQ(ends, 1);

    const std::vector<std::string> lines = server.Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kLines + 1));
    for (int64_t i = 0; i < kLines; ++i)
        ASSERT_EQ(lines[static_cast<size_t>(i)], GeneratedLines::Line(i)) << i;
    EXPECT_EQ(lines.back(), ".");
}

// A stream whose size promises 70 bytes more than it can give.
class ShortStream : public platform::Stream {
public:
    explicit ShortStream(std::string bytes) : bytes_(std::move(bytes)) {}

    int64_t Size() override { return static_cast<int64_t>(bytes_.size()) + 70; }
    int64_t Position() override { return static_cast<int64_t>(position_); }
    void SetPosition(int64_t position) override { position_ = static_cast<size_t>(position); }
    size_t Read(char* buffer, size_t count) override
    {
        const size_t read = bytes_.copy(buffer, count, std::min(position_, bytes_.size()));
        position_ += read;
        return read;
    }
    void Write(const char*, size_t) override { throw std::logic_error("read only"); }

private:
    std::string bytes_;
    size_t position_ = 0;
};

TEST(IdTCPConnectionTest, SendStreamOfAStreamThatRunsDryRaisesNoDataToRead)
{
    FakeServer server({});
    auto client = ConnectedClient(server);
    client->SetSendBufferSize(20);
    ShortStream stream(std::string(30, 'z'));
    int ends = 0;
    client->OnWorkEnd = [&](NetComponent&, WorkMode) { ++ends; };

    try {
        client->SendStream(stream, false);
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.Message(), platform::AnsiFromUtf8("Keine Daten für den Lesezugriff."));
    }
    EXPECT_EQ(ends, 1);
    client->CloseConnection();
    EXPECT_EQ(server.Connections().at(0).received, std::string(30, 'z'));
}

} // namespace
} // namespace sendolin
