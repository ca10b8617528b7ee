// The line-oriented layer between a text protocol and the TCP transport. It
// keeps what the peer sent in an input buffer and cuts it into lines, reads
// one- and multi-line replies (a three-digit code, "-" after the code on
// every line but the last, a blank on the last) and checks their codes, and
// sends texts, lines and streams. It knows nothing of any one protocol and
// opens no connections: TcpClient adds connecting.
#pragma once

#include "net/ByteBuffer.h"
#include "net/NetComponent.h"
#include "net/Socket.h"
#include "net/SocketApi.h"
#include "net/Transport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

namespace platform {
class Stream;
}

class Deadline;

class LineConnection : public NetComponent {
public:
    using NotifyEvent = std::function<void(NetComponent& sender)>;

    LineConnection();
    ~LineConnection() override;

    // --- Commands and replies ---

    // Reads one reply and returns its code: the first three characters of
    // its last line as a number, 0 when they are none. ReplyLines then holds
    // the whole reply; whether the code is the one wanted is the protocol's
    // to judge. The whole reply, all its lines, must arrive within
    // ReadTimeout.
    int ReadReply();

    // Sends the command as a line and reads the reply (see ReadReply).
    int SendCommand(std::string_view command);

    // The lines of the last reply, each trimmed, in arrival order.
    const std::vector<std::string>& ReplyLines() const { return replyLines_; }
    int LastReplyCode() const { return lastReplyCode_; }
    std::string LastReplyLine() const;

    // --- Receiving ---

    // The bytes before the first terminator (empty: LF, and one CR before it
    // is removed too). Raises ConnectionClosedError when the connection is
    // known closed and the buffer holds no terminator. Returns an empty text
    // with LineTimedOut set when the peer closes with bytes left over, or
    // when an explicit timeout (milliseconds for each wait; kTimeoutInfinite:
    // none) runs out. With kTimeoutDefault the line must arrive within
    // ReadTimeout instead, and running out of it is an error (see there).
    std::string ReceiveLine(std::string_view terminator = {}, int timeout = kTimeoutDefault);
    bool LineTimedOut() const { return lineTimedOut_; }

    // The first line that is not empty after trimming, trimmed; within
    // ReadTimeout.
    std::string ReceiveNonEmptyLine();

    // One receive of at most the target's size (default: the receive area of
    // RecvBufferSize bytes), after waiting for at most timeout milliseconds
    // (kTimeoutDefault: ReadTimeout, as an error when it runs out). Returns
    // the bytes received, 0 on time-out or a closed connection.
    size_t ReceiveChunk(bool raiseIfClosed, int timeout, bool intoInputBuffer, ByteBuffer* target = nullptr);

    // Fills memory with exactly count bytes, all within ReadTimeout.
    void ReceiveExact(char* memory, size_t count);

    // The first count buffered bytes, removed from the buffer; Error "Nicht
    // genügend Daten im Puffer.", with the buffer unchanged, when fewer are
    // there.
    std::string TakeBytes(size_t count);
    void DiscardBytes(size_t count);
    size_t BufferedCount() const { return inputBuffer_.Size(); }

    // --- Sending ---
    //
    // What is sent is gathered and handed to the transport in blocks of up
    // to SendBufferSize bytes, and always before the connection waits for
    // the peer: the lines of one command phase leave in one write, and no
    // small write waits for the peer's delayed acknowledgement. A failure of
    // the transport therefore surfaces at the send that fills a block, at
    // Flush, or at the next wait for a reply.

    // Each hand-over to the transport takes at most WriteTimeout.
    void SendBytes(const char* memory, size_t count);
    void SendText(std::string_view text);
    void SendLine(std::string_view text);
    void SendLines(const std::vector<std::string>& lines);
    // Sends the stream from its position (from 0 when fromStart) to its end
    // in pieces of SendBufferSize bytes; withLength first sends the count as
    // four bytes in network order. Error "Keine Daten für den Lesezugriff."
    // when the stream yields
    // nothing although its size says more is there.
    void SendStream(platform::Stream& stream, bool fromStart, bool withLength = false);
    void SendInt32(int32_t value, bool networkOrder);
    // Hands everything gathered to the transport now.
    void Flush();

    // --- Connection state ---

    // Whether the socket is open, after acting on a close already seen.
    bool IsConnected();
    // Hands over what is gathered and closes the socket (also when that
    // fails); protocol clients extend it with their goodbye.
    virtual void CloseConnection();
    // Closes the socket, reports the two statuses and fires OnDisconnected.
    // What is gathered and not yet sent is dropped.
    void DropSocket();
    // When the peer is known to have closed or there is no socket: drops an
    // open socket and, with raiseIfClosed, raises ConnectionClosedError
    // unless buffered bytes remain to be read (ignoreBuffered: even then).
    void CheckPeerClosed(bool raiseIfClosed, bool ignoreBuffered);
    // Forgets socket, addresses, buffered bytes and the closed state.
    void ResetForConnect();

    Socket& SocketHandle() { return socketHandle_; }

    // --- TLS ---

    // Starts TLS on the open connection: right after connecting for TLS
    // from the first byte (RFC 8314), or after the server's "220" reply to
    // STARTTLS (RFC 3207). Every later send and receive is encrypted; the
    // protocol code above does not change.
    //
    // The bytes still buffered from the plain connection are discarded
    // first. They arrived before the handshake, unprotected, so anyone on
    // the way could have put them there; reading them as if they had come
    // inside TLS would let such a third party inject replies (RFC 3207,
    // section 6).
    //
    // The handshake must finish within ReadTimeout. The server's certificate
    // must lead to a trusted authority (the system's, or when caFile is set
    // only those in that PEM file) and be issued for serverName, the name
    // the user configured (an IP address is checked as one). On any failure
    // the socket is dropped before the error passes on, so nothing more goes
    // out, neither encrypted nor plain: TlsError says what was wrong with
    // the certificate or the handshake, NetworkError 10060 reports a
    // handshake that ran out of time, NetworkError a failed socket.
    // ConnectionClosedError when the connection is not open.
    void StartTLS(const std::string& serverName, const std::string& caFile = {});
    // Whether the connection currently runs over TLS.
    bool TLSActive() const;

    // Routes every later send, receive and wait through the transport until
    // the socket closes; the plain socket transport serves again afterwards.
    // Bytes still buffered from the old transport are not touched (StartTLS
    // is the way to switch to TLS: it discards them).
    void SetTransport(std::unique_ptr<Transport> transport);
    Transport& ActiveTransport() { return *transport_; }

    // --- Time limits ---

    // Milliseconds; 0 or less (the default is kTimeoutInfinite) means no
    // limit. The read limit bounds each whole wait for something from the
    // peer: a reply with all its lines, a line read without a timeout of its
    // own, exact bytes, the TLS handshake. The write limit bounds each send
    // call (one line, one text, one piece of a stream). Each operation reads
    // the limit when it starts, so a protocol client may set another one for
    // every phase of its dialogue. A limit that runs out drops the socket
    // and raises NetworkError 10060.
    int ReadTimeout() const { return readTimeout_; }
    void SetReadTimeout(int milliseconds) { readTimeout_ = milliseconds; }
    int WriteTimeout() const { return writeTimeout_; }
    void SetWriteTimeout(int milliseconds) { writeTimeout_ = milliseconds; }

    // --- Properties ---

    int RecvBufferSize() const { return static_cast<int>(receiveArea_.Size()); }
    void SetRecvBufferSize(int size);
    int SendBufferSize() const { return sendBufferSize_; }
    void SetSendBufferSize(int size);
    // Clears bit 7 of every received byte.
    bool ASCIIFilter() const { return asciiFilter_; }
    void SetASCIIFilter(bool on) { asciiFilter_ = on; }

    NotifyEvent OnDisconnected;

protected:
    void NotifyDisconnected();

private:
    size_t ReceiveChunkFor(bool raiseIfClosed, int timeout, bool limitIsError, bool intoInputBuffer,
                           ByteBuffer* target);
    std::string ReceiveLineWithin(std::string_view terminator, int timeout, const Deadline* limit);
    std::string ReceiveNonEmptyLineWithin(const Deadline& limit);
    [[noreturn]] void RaiseTimeout();
    void Write(const char* memory, size_t count);

    Socket socketHandle_;
    ByteBuffer inputBuffer_;
    bool peerClosed_ = false;
    std::vector<std::string> replyLines_;
    bool lineTimedOut_ = false;
    ByteBuffer receiveArea_;
    int lastReplyCode_ = 0;
    int sendBufferSize_ = 32768;
    std::string pendingSend_;  // gathered, not yet handed to the transport
    bool asciiFilter_ = false;
    int readTimeout_ = kTimeoutInfinite;
    int writeTimeout_ = kTimeoutInfinite;
    std::unique_ptr<Transport> transport_;
};

} // namespace sendolin
