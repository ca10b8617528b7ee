#include "net/LineConnection.h"

#include "net/ConnectionClosedError.h"
#include "net/Deadline.h"
#include "net/NetworkError.h"
#include "net/PlainTransport.h"
#include "net/TlsTransport.h"
#include "platform/CodePage.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/Stream.h"
#include "platform/Text.h"

#include <algorithm>
#include <utility>
#include <array>
#include <cstring>
#include <stdexcept>

namespace sendolin {

namespace {

constexpr int kDefaultBufferSize = 32768;

// Runs WorkFinished when a work phase ends, also when an error passes.
class WorkPhase {
public:
    WorkPhase(NetComponent& component, WorkMode mode, int64_t size) : component_(component), mode_(mode)
    {
        component_.WorkStarted(mode_, size);
    }
    ~WorkPhase() { component_.WorkFinished(mode_); }
    WorkPhase(const WorkPhase&) = delete;
    WorkPhase& operator=(const WorkPhase&) = delete;

private:
    NetComponent& component_;
    WorkMode mode_;
};

// The code of a reply line: its first three characters read as a number,
// or 0 when they are none.
int ReplyCodeOf(std::string_view line)
{
    return platform::ParseInteger(line.substr(0, 3)).value_or(0);
}

constexpr const char* kNotEnoughData = "Nicht genügend Daten im Puffer.";

} // namespace

LineConnection::LineConnection() : transport_(std::make_unique<PlainTransport>(socketHandle_))
{
    receiveArea_.SetSize(kDefaultBufferSize);
}

LineConnection::~LineConnection() = default;

// --- Commands and replies ---

int LineConnection::ReadReply()
{
    const Deadline limit = Deadline::ForLimit(readTimeout_);
    replyLines_.clear();
    replyLines_.push_back(ReceiveNonEmptyLineWithin(limit));
    const std::string& first = replyLines_.front();
    // A multi-line reply has "-" after the code on every line but the last
    // (RFC 5321, section 4.2.1); it ends at the line that begins with the
    // code and a blank, or at a line too short to hold one.
    if (first.size() > 3 && first[3] == '-') {
        const std::string endMark = first.substr(0, 3) + " ";
        for (;;) {
            const std::string& line = replyLines_.emplace_back(ReceiveNonEmptyLineWithin(limit));
            if (line.size() < 4 || platform::SameText(std::string_view(line).substr(0, 4), endMark))
                break;
        }
    }
    lastReplyCode_ = ReplyCodeOf(replyLines_.back());
    return lastReplyCode_;
}

int LineConnection::SendCommand(std::string_view command)
{
    SendLine(command);
    return ReadReply();
}

std::string LineConnection::LastReplyLine() const
{
    return replyLines_.empty() ? std::string() : replyLines_.back();
}

// --- Receiving ---

std::string LineConnection::ReceiveLine(std::string_view terminator, int timeout)
{
    if (timeout == kTimeoutDefault) {
        const Deadline limit = Deadline::ForLimit(readTimeout_);
        return ReceiveLineWithin(terminator, timeout, &limit);
    }
    return ReceiveLineWithin(terminator, timeout, nullptr);
}

// Without a limit each wait takes the timeout and running out of it gives
// the empty text; with one each wait takes what is left of it, and running
// out of it is an error.
std::string LineConnection::ReceiveLineWithin(std::string_view terminator, int timeout, const Deadline* limit)
{
    const std::string_view mark = terminator.empty() ? std::string_view("\n") : terminator;
    lineTimedOut_ = false;
    size_t searchFrom = 0;
    size_t found;
    for (;;) {
        found = inputBuffer_.View().find(mark, searchFrom);
        if (found != std::string_view::npos)
            break;
        // Bytes searched already cannot start a match, except the last few.
        searchFrom = inputBuffer_.Size() >= mark.size() ? inputBuffer_.Size() - mark.size() + 1 : 0;
        CheckPeerClosed(true, true);
        const size_t received = limit ? ReceiveChunkFor(true, limit->Remaining(), limit->Limited(), true, nullptr)
                                      : ReceiveChunkFor(true, timeout, false, true, nullptr);
        if (received == 0) {
            lineTimedOut_ = true;
            return {};
        }
    }
    std::string line = TakeBytes(found + mark.size());
    line.resize(found);
    if (terminator.empty() && !line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::string LineConnection::ReceiveNonEmptyLine()
{
    return ReceiveNonEmptyLineWithin(Deadline::ForLimit(readTimeout_));
}

std::string LineConnection::ReceiveNonEmptyLineWithin(const Deadline& limit)
{
    for (;;) {
        const std::string line = ReceiveLineWithin({}, kTimeoutDefault, &limit);
        const std::string_view trimmed = platform::Trim(line);
        if (!trimmed.empty())
            return std::string(trimmed);
    }
}

size_t LineConnection::ReceiveChunk(bool raiseIfClosed, int timeout, bool intoInputBuffer, ByteBuffer* target)
{
    if (timeout == kTimeoutDefault) {
        const Deadline limit = Deadline::ForLimit(readTimeout_);
        return ReceiveChunkFor(raiseIfClosed, limit.Remaining(), limit.Limited(), intoInputBuffer, target);
    }
    return ReceiveChunkFor(raiseIfClosed, timeout, false, intoInputBuffer, target);
}

size_t LineConnection::ReceiveChunkFor(bool raiseIfClosed, int timeout, bool limitIsError, bool intoInputBuffer,
                                         ByteBuffer* target)
{
    CheckPeerClosed(raiseIfClosed, false);
    if (!socketHandle_.IsOpen())
        return 0;
    // The peer answers only what it has received.
    Flush();
    ByteBuffer& area = target ? *target : receiveArea_;
    if (area.Size() == 0)
        return 0;
    if (!transport_->WaitReadable(timeout)) {
        if (limitIsError)
            RaiseTimeout();
        return 0;
    }

    std::ptrdiff_t received = transport_->Receive(area.Memory(), area.Size());
    if (received == 0)
        peerClosed_ = true;
    if (received < 0) {
        const NetError error = transport_->LastError();
        if (error != NetError::Shutdown)
            throw NetworkError(error);
        received = 0;
        if (socketHandle_.IsOpen())
            DropSocket();
        if (inputBuffer_.Size() == 0)
            throw NetworkError(error);
    }

    const auto count = static_cast<size_t>(received);
    if (asciiFilter_)
        std::for_each(area.Memory(), area.Memory() + count, [](char& byte) { byte = static_cast<char>(byte & 0x7F); });
    if (intoInputBuffer)
        inputBuffer_.Append(area.Memory(), count);
    else
        WorkProgress(wmRead, static_cast<int64_t>(count));
    CheckPeerClosed(raiseIfClosed, false);
    return count;
}

void LineConnection::ReceiveExact(char* memory, size_t count)
{
    if (memory == nullptr || count == 0)
        return;
    const Deadline limit = Deadline::ForLimit(readTimeout_);
    while (inputBuffer_.Size() < count) {
        // A peer that closes before sending enough would otherwise leave
        // this loop waiting on a socket that is gone.
        if (ReceiveChunkFor(true, limit.Remaining(), limit.Limited(), true, nullptr) == 0 && !socketHandle_.IsOpen())
            throw ConnectionClosedError();
    }
    std::memcpy(memory, inputBuffer_.Memory(), count);
    DiscardBytes(count);
}

std::string LineConnection::TakeBytes(size_t count)
{
    if (count > inputBuffer_.Size())
        throw Error(platform::AnsiFromUtf8(kNotEnoughData));
    std::string bytes(inputBuffer_.Memory(), count);
    DiscardBytes(count);
    return bytes;
}

void LineConnection::DiscardBytes(size_t count)
{
    inputBuffer_.RemoveLeading(count);
    WorkProgress(wmRead, static_cast<int64_t>(count));
}

// --- Sending ---

void LineConnection::SendBytes(const char* memory, size_t count)
{
    if (memory == nullptr || count == 0)
        return;
    CheckPeerClosed(true, true);
    const auto block = static_cast<size_t>(sendBufferSize_);
    if (pendingSend_.size() + count <= block) {
        if (pendingSend_.capacity() < block)
            pendingSend_.reserve(block);
        pendingSend_.append(memory, count);
        return;
    }
    Flush();
    // A whole block goes out as it is, without a copy.
    if (count >= block)
        Write(memory, count);
    else
        pendingSend_.append(memory, count);
}

void LineConnection::Flush()
{
    if (pendingSend_.empty())
        return;
    // Whatever happens to the write, these bytes are done with.
    std::string bytes;
    bytes.swap(pendingSend_);
    Write(bytes.data(), bytes.size());
    bytes.clear();
    pendingSend_.swap(bytes);  // keeps the storage for the next block
}

void LineConnection::Write(const char* memory, size_t count)
{
    const Deadline limit = Deadline::ForLimit(writeTimeout_);
    size_t position = 0;
    while (position < count) {
        const std::ptrdiff_t sent = transport_->Send(memory + position, count - position, limit.Remaining());
        if (sent == 0) {
            // Nothing can be sent to a peer that has gone, whatever is still
            // buffered for reading.
            peerClosed_ = true;
            CheckPeerClosed(true, true);
        }
        if (sent < 0) {
            const NetError error = transport_->LastError();
            if (error == NetError::Shutdown || error == NetError::TimedOut)
                DropSocket();
            throw NetworkError(error);
        }
        WorkProgress(wmWrite, sent);
        position += static_cast<size_t>(sent);
    }
}

void LineConnection::SendText(std::string_view text)
{
    SendBytes(text.data(), text.size());
}

void LineConnection::SendLine(std::string_view text)
{
    // The line and its end go out in one send.
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text).append("\r\n");
    SendText(line);
}

void LineConnection::SendLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        SendLine(line);
}

void LineConnection::SendStream(platform::Stream& stream, bool fromStart, bool withLength)
{
    if (fromStart)
        stream.SetPosition(0);
    const int64_t size = stream.Size();
    const int64_t remaining = size - stream.Position();
    if (withLength)
        SendInt32(static_cast<int32_t>(remaining), true);

    const WorkPhase phase(*this, wmWrite, remaining);
    std::vector<char> piece(static_cast<size_t>(sendBufferSize_));
    for (;;) {
        const int64_t wanted = std::min<int64_t>(size - stream.Position(), sendBufferSize_);
        if (wanted <= 0)
            break;
        const size_t read = stream.Read(piece.data(), static_cast<size_t>(wanted));
        if (read == 0)
            throw Error(platform::AnsiFromUtf8("Keine Daten für den Lesezugriff."));
        SendBytes(piece.data(), read);
    }
    Flush();
}

void LineConnection::SendInt32(int32_t value, bool networkOrder)
{
    const auto bits = static_cast<uint32_t>(value);
    std::array<char, 4> bytes{};
    if (networkOrder) {
        for (size_t i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((bits >> (24 - 8 * i)) & 0xFF);
    } else {
        std::memcpy(bytes.data(), &bits, bytes.size());
    }
    SendBytes(bytes.data(), bytes.size());
}

// --- Connection state ---

bool LineConnection::IsConnected()
{
    CheckPeerClosed(false, false);
    return socketHandle_.IsOpen();
}

void LineConnection::CloseConnection()
{
    // What was sent goes out before the socket closes; the socket closes
    // also when that fails.
    try {
        if (socketHandle_.IsOpen() && !peerClosed_)
            Flush();
    } catch (...) {
        DropSocket();
        throw;
    }
    DropSocket();
}

void LineConnection::DropSocket()
{
    pendingSend_.clear();
    if (socketHandle_.IsOpen()) {
        ReportStatus(hsDisconnecting, socketHandle_.PeerIP());
        transport_->Close();
        socketHandle_.ShutSocket(false);
        peerClosed_ = true;
        ReportStatus(hsDisconnected);
        NotifyDisconnected();
    }
    transport_ = std::make_unique<PlainTransport>(socketHandle_);
}

void LineConnection::CheckPeerClosed(bool raiseIfClosed, bool ignoreBuffered)
{
    if (!peerClosed_ && socketHandle_.IsOpen())
        return;
    if (socketHandle_.IsOpen())
        DropSocket();
    if (raiseIfClosed && (ignoreBuffered || inputBuffer_.Size() == 0))
        throw ConnectionClosedError();
}

void LineConnection::ResetForConnect()
{
    socketHandle_.Reset();
    inputBuffer_.Clear();
    peerClosed_ = false;
    transport_ = std::make_unique<PlainTransport>(socketHandle_);
}

void LineConnection::StartTLS(const std::string& serverName, const std::string& caFile)
{
    CheckPeerClosed(true, true);
    if (TLSActive())
        throw std::logic_error("TLS is already running on this connection");
    DiscardBytes(BufferedCount());
    try {
        const Deadline limit = Deadline::ForLimit(readTimeout_);
        transport_ = std::make_unique<TlsTransport>(socketHandle_, TlsSettings{serverName, caFile},
                                                       limit.Remaining());
    } catch (...) {
        DropSocket();
        throw;
    }
}

bool LineConnection::TLSActive() const
{
    return dynamic_cast<const TlsTransport*>(transport_.get()) != nullptr;
}

void LineConnection::RaiseTimeout()
{
    DropSocket();
    throw NetworkError(NetError::TimedOut);
}

void LineConnection::SetTransport(std::unique_ptr<Transport> transport)
{
    transport_ = transport ? std::move(transport) : std::make_unique<PlainTransport>(socketHandle_);
}

void LineConnection::NotifyDisconnected()
{
    if (OnDisconnected)
        OnDisconnected(*this);
}

// --- Properties ---

void LineConnection::SetRecvBufferSize(int size)
{
    // A receive area of no bytes would read nothing and so look like a
    // closed connection.
    receiveArea_.SetSize(static_cast<size_t>(std::max(size, 1)));
}

void LineConnection::SetSendBufferSize(int size)
{
    // Pieces of no bytes would end SendStream before it sent anything.
    sendBufferSize_ = std::max(size, 1);
}

} // namespace sendolin
