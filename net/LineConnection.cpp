#include "net/LineConnection.h"

#include "net/ConnectionClosedError.h"
#include "net/NetworkError.h"
#include "net/PlainTransport.h"
#include "net/SocketApi.h"
#include "net/TlsModule.h"
#include "net/TlsTransport.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/Text.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace sendolin {

namespace {

constexpr int kDefaultBufferSize = 32768;

// How often the bytes acknowledged by the peer are reported while a wait
// goes on.
constexpr std::chrono::milliseconds kAcknowledgementInterval(200);

// The code of a reply line: its first three characters read as a number,
// or 0 when they are none.
int ReplyCodeOf(std::string_view line)
{
    return platform::ParseInteger(line.substr(0, 3)).value_or(0);
}

// What is left of the limit, at most one interval of the reports.
TimeLimit Slice(const Deadline& limit)
{
    return std::min(limit.Remaining().value_or(kAcknowledgementInterval), kAcknowledgementInterval);
}

} // namespace

LineConnection::LineConnection()
    : receiveArea_(std::make_unique_for_overwrite<char[]>(kDefaultBufferSize)),
      receiveAreaSize_(kDefaultBufferSize),
      transport_(std::make_unique<PlainTransport>(socketHandle_))
{}

LineConnection::~LineConnection() = default;

// --- Connecting ---

void LineConnection::ConnectToHost()
{
    if (socketHandle_.IsOpen())
        throw Error("Verbindung besteht bereits.");
    ResetForConnect();
    try {
        OpenAndConnect();
    } catch (...) {
        // The caller must see why the connection failed, not why the
        // clean-up failed after it.
        try {
            DropSocket();
        } catch (...) {
            socketHandle_.ShutSocket(false);
        }
        throw;
    }
    progress_.ReportStatus(ConnectionStatus::Connected);
}

std::vector<std::string> LineConnection::ResolveHost(const std::string& host)
{
    return Sockets().HostToIPs(host);
}

void LineConnection::OpenAndConnect()
{
    if (!SocketApi::IsDottedAddress(host_) && SocketApi::IPv6Literal(host_).empty())
        progress_.ReportStatus(ConnectionStatus::Resolving, host_);
    const std::vector<std::string> addresses = ResolveHost(host_);
    for (size_t i = 0; i < addresses.size(); ++i)
        if (TryAddress(addresses[i], i + 1 == addresses.size()))
            return;
}

// True when the address connected; raises for the last address, and for any
// failure that is not the connect's own.
bool LineConnection::TryAddress(const std::string& address, bool last)
{
    const int family = SocketApi::AddressFamily(address);
    socketHandle_.OpenSocket(kSockStream, 0, family);
    socketHandle_.BindLocal();
    socketHandle_.SetPeerAddress(address, port_);
    if (!useNagle_)
        socketHandle_.SetOption(kIpProtoTcp, kTcpNoDelay, 1);
    progress_.ReportStatus(ConnectionStatus::Connecting, socketHandle_.PeerIP());
    const int result = socketHandle_.ConnectPeer(family, Within(connectTimeout_).Remaining());
    if (result != kSocketError)
        return true;
    if (overallDeadline_.Expired())
        RaiseTimeout();
    if (last)
        Sockets().CheckSocketResult(result);
    return false;
}

void LineConnection::ResetForConnect()
{
    socketHandle_.Reset();
    inputBuffer_.clear();
    peerClosed_ = false;
    handedOver_ = 0;
    acknowledged_ = 0;
    transport_ = std::make_unique<PlainTransport>(socketHandle_);
}

// --- Commands and replies ---

Reply LineConnection::ReadReply()
{
    const Deadline limit = Within(readTimeout_);
    Reply reply;
    size_t linesRead = 0;
    reply.lines.push_back(ReceiveReplyLine(limit, linesRead));
    const std::string& first = reply.lines.front();
    // A multi-line reply has "-" after the code on every line but the last
    // (RFC 5321, section 4.2.1); it ends at the line that begins with the
    // code and a blank, or at a line too short to hold one.
    if (first.size() > 3 && first[3] == '-') {
        const std::string endMark = first.substr(0, 3) + " ";
        for (;;) {
            const std::string& line = reply.lines.emplace_back(ReceiveReplyLine(limit, linesRead));
            if (line.size() < 4 || platform::SameText(std::string_view(line).substr(0, 4), endMark))
                break;
        }
    }
    reply.code = ReplyCodeOf(reply.lines.back());
    // The peer has taken everything it answers; its acknowledgement came
    // with the reply.
    ReportAcknowledged();
    return reply;
}

Reply LineConnection::SendCommand(std::string_view command)
{
    SendLine(command);
    return ReadReply();
}

bool LineConnection::ReplyWaiting()
{
    if (socketHandle_.IsOpen() && !peerClosed_ && transport_->WaitReadable(std::chrono::milliseconds(0)))
        ReceiveIntoBuffer(Deadline::After(std::nullopt));
    return !platform::Trim(inputBuffer_).empty();
}

std::string LineConnection::ReceiveReplyLine(const Deadline& limit, size_t& linesRead)
{
    for (;;) {
        // Blank lines count too: a server that sends nothing else must not
        // keep the reader.
        if (linesRead == kMaxReplyLines)
            RaiseTooManyLines();
        ++linesRead;
        const std::string line = ReceiveLineWithin(limit);
        const std::string_view trimmed = platform::Trim(line);
        if (!trimmed.empty())
            return std::string(trimmed);
    }
}

void LineConnection::RaiseTooManyLines()
{
    DropSocket();
    throw Error(std::string("Die Antwort des Servers hat mehr als ") + std::to_string(kMaxReplyLines) + " Zeilen.");
}

// --- Receiving ---

std::string LineConnection::ReceiveLine()
{
    return ReceiveLineWithin(Within(readTimeout_));
}

std::string LineConnection::ReceiveLineWithin(const Deadline& limit)
{
    size_t searchFrom = 0;
    size_t found;
    for (;;) {
        found = inputBuffer_.find('\n', searchFrom);
        if (found != std::string::npos)
            break;
        // Bytes searched already hold no line end.
        searchFrom = inputBuffer_.size();
        // The line so far, and perhaps the CR of its end.
        if (searchFrom > kMaxLineLength + 1)
            RaiseLineTooLong();
        RequireOpen();
        if (ReceiveIntoBuffer(limit) == 0)
            return {};
    }
    std::string line = inputBuffer_.substr(0, found);
    DiscardBytes(found + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > kMaxLineLength)
        RaiseLineTooLong();
    return line;
}

void LineConnection::RaiseLineTooLong()
{
    DropSocket();
    throw Error(std::string("Eine Zeile des Servers ist länger als ") + std::to_string(kMaxLineLength) + " Bytes.");
}

// One receive into the input buffer after waiting for what is left of the
// limit; running out of a limit is an error. Returns the bytes received, 0
// when the peer has closed with bytes left in the buffer (or a wait without
// a limit failed).
size_t LineConnection::ReceiveIntoBuffer(const Deadline& limit)
{
    RequireOpenOrBuffered();
    if (!socketHandle_.IsOpen())
        return 0;
    // The peer answers only what it has received.
    Flush();
    // Checked before every receive, not only when the wait runs out: a peer
    // that sends without end must not outrun the limit.
    if (limit.Expired())
        RaiseTimeout();
    if (!WaitReadable(limit)) {
        if (limit.Limited())
            RaiseTimeout();
        return 0;
    }

    std::ptrdiff_t received = transport_->Receive(receiveArea_.get(), receiveAreaSize_);
    if (received == 0)
        peerClosed_ = true;
    if (received < 0) {
        const NetError error = transport_->LastError();
        if (error != NetError::Shutdown)
            throw NetworkError(error);
        received = 0;
        if (socketHandle_.IsOpen())
            DropSocket();
        if (inputBuffer_.empty())
            throw NetworkError(error);
    }

    const auto count = static_cast<size_t>(received);
    inputBuffer_.append(receiveArea_.get(), count);
    RequireOpenOrBuffered();
    return count;
}

bool LineConnection::WaitReadable(const Deadline& limit)
{
    for (;;) {
        const bool awaitingAcknowledgement = acknowledged_ < handedOver_;
        if (transport_->WaitReadable(awaitingAcknowledgement ? Slice(limit) : limit.Remaining()))
            return true;
        ReportAcknowledged();
        if (!awaitingAcknowledgement || limit.Expired())
            return false;
    }
}

void LineConnection::ReportAcknowledged()
{
    const int64_t unsent = socketHandle_.UnsentCount();
    // A system that cannot tell counts what it was handed.
    const int64_t acknowledged = unsent < 0 ? handedOver_ : handedOver_ - unsent;
    if (acknowledged > acknowledged_) {
        progress_.WorkDone(WorkMode::Write, acknowledged - acknowledged_);
        acknowledged_ = acknowledged;
    }
}

void LineConnection::DiscardBytes(size_t count)
{
    inputBuffer_.erase(0, count);
    progress_.WorkDone(WorkMode::Read, static_cast<int64_t>(count));
}

// --- Sending ---

void LineConnection::SendText(std::string_view text)
{
    if (text.empty())
        return;
    RequireOpen();
    const auto block = static_cast<size_t>(sendBufferSize_);
    if (pendingSend_.size() + text.size() <= block) {
        if (pendingSend_.capacity() < block)
            pendingSend_.reserve(block);
        pendingSend_.append(text);
        return;
    }
    Flush();
    // A whole block goes out as it is, without a copy.
    if (text.size() >= block)
        Write(text.data(), text.size());
    else
        pendingSend_.append(text);
}

void LineConnection::SendLine(std::string_view text)
{
    // The line and its end go out in one send.
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text).append("\r\n");
    SendText(line);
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
    pendingSend_.swap(bytes); // keeps the storage for the next block
}

void LineConnection::Write(const char* memory, size_t count)
{
    const Deadline limit = Within(writeTimeout_);
    size_t position = 0;
    while (position < count) {
        // The wait for room is cut into slices, so that the bytes the peer
        // takes meanwhile are reported; the same bytes are offered again.
        const std::ptrdiff_t sent = transport_->Send(memory + position, count - position, Slice(limit));
        if (sent < 0 && transport_->LastError() == NetError::TimedOut && !limit.Expired()) {
            ReportAcknowledged();
            continue;
        }
        if (sent == 0) {
            // Nothing can be sent to a peer that has gone, whatever is still
            // buffered for reading.
            peerClosed_ = true;
            RequireOpen();
        }
        if (sent < 0) {
            const NetError error = transport_->LastError();
            if (error == NetError::TimedOut)
                RaiseTimeout();
            if (error == NetError::Shutdown)
                DropSocket();
            throw NetworkError(error);
        }
        handedOver_ += sent;
        position += static_cast<size_t>(sent);
        ReportAcknowledged();
    }
}

// --- Connection state ---

bool LineConnection::IsConnected()
{
    NoteClosedPeer();
    return socketHandle_.IsOpen();
}

void LineConnection::CloseConnection()
{
    // What was sent goes out before the socket closes; the socket closes
    // also when that fails.
    try {
        if (socketHandle_.IsOpen() && !peerClosed_ && !abortiveClose_)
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
        progress_.ReportStatus(ConnectionStatus::Disconnecting, socketHandle_.PeerIP());
        if (abortiveClose_) {
            socketHandle_.CloseAbortively();
        } else {
            transport_->Close();
            socketHandle_.ShutSocket(false);
        }
        peerClosed_ = true;
        progress_.ReportStatus(ConnectionStatus::Disconnected);
    }
    transport_ = std::make_unique<PlainTransport>(socketHandle_);
}

bool LineConnection::NoteClosedPeer()
{
    if (!peerClosed_ && socketHandle_.IsOpen())
        return false;
    if (socketHandle_.IsOpen())
        DropSocket();
    return true;
}

void LineConnection::RequireOpen()
{
    if (NoteClosedPeer())
        throw ConnectionClosedError();
}

void LineConnection::RequireOpenOrBuffered()
{
    if (NoteClosedPeer() && inputBuffer_.empty())
        throw ConnectionClosedError();
}

void LineConnection::StartTls(const std::string& serverName, const std::string& caFile)
{
    RequireOpen();
    if (TlsActive())
        throw std::logic_error("TLS is already running on this connection");
    DiscardBytes(inputBuffer_.size());
    try {
        transport_ =
            StartTlsTransport(socketHandle_, TlsSettings{serverName, caFile}, Within(readTimeout_).Remaining());
    } catch (const NetworkError& failure) {
        if (failure.Code() == NetError::TimedOut)
            RaiseTimeout();
        DropSocket();
        throw;
    } catch (...) {
        DropSocket();
        throw;
    }
}

bool LineConnection::TlsActive() const
{
    return transport_->Encrypted();
}

std::string LineConnection::TlsVersion() const
{
    return transport_->ProtocolVersion();
}

std::string LineConnection::TlsPeerSubject() const
{
    return transport_->PeerSubject();
}

void LineConnection::RaiseTimeout()
{
    DropSocket();
    if (overallDeadline_.Expired())
        throw Error(kOverallTimeoutText, FailureKind::Connection);
    throw NetworkError(NetError::TimedOut);
}

Deadline LineConnection::Within(TimeLimit limit) const
{
    return Deadline::Earlier(Deadline::After(limit), overallDeadline_);
}

void LineConnection::SetTransport(std::unique_ptr<Transport> transport)
{
    transport_ = transport ? std::move(transport) : std::make_unique<PlainTransport>(socketHandle_);
}

// --- Buffers ---

void LineConnection::SetRecvBufferSize(int size)
{
    // A receive area of no bytes would read nothing and so look like a
    // closed connection.
    receiveAreaSize_ = static_cast<size_t>(std::max(size, 1));
    receiveArea_ = std::make_unique_for_overwrite<char[]>(receiveAreaSize_);
}

void LineConnection::SetSendBufferSize(int size)
{
    // Blocks of no bytes would hand every byte over on its own.
    sendBufferSize_ = std::max(size, 1);
}

} // namespace sendolin
