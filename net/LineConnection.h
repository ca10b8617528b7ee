// The line-oriented connection between a text protocol and TCP. It resolves
// the server name, creates the socket and connects it (IPv4 and IPv6 alike:
// a name with several addresses is tried address by address), keeps what
// the peer sent in an input buffer and cuts it into lines, reads one- and
// multi-line replies (a three-digit code, "-" after the code on every line
// but the last, a blank on the last), and sends texts and lines. It knows
// nothing of any one protocol. Its WorkProgress reports each stage as a
// status and the bytes it moves: read work as the bytes taken from the
// input, write work as the bytes the peer has acknowledged (not merely
// handed to the system), where the system can tell.
#pragma once

#include "net/Deadline.h"
#include "net/Reply.h"
#include "net/Socket.h"
#include "net/TimeLimit.h"
#include "net/Transport.h"
#include "net/WorkProgress.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

class LineConnection {
public:
    LineConnection();
    virtual ~LineConnection();
    LineConnection(const LineConnection&) = delete;
    LineConnection& operator=(const LineConnection&) = delete;

    // --- Connecting ---

    // Blocks until the connection stands or fails. Error "Verbindung besteht
    // bereits." while a socket is held (the connection is left alone). The
    // addresses of Host are tried in order, each within ConnectTimeout,
    // until one connects; when none does, the failure of the last one passes
    // on. On any failure the socket is gone and the failure passes on, so
    // the call can simply be repeated.
    void ConnectToHost();

    // The server: a name, a dotted IPv4 address or an IPv6 address (bare or
    // in brackets, "[::1]").
    const std::string& Host() const { return host_; }
    void SetHost(std::string host) { host_ = std::move(host); }
    int Port() const { return port_; }
    void SetPort(int port) { port_ = port; }
    // False switches the TCP no-delay option on before connecting.
    void SetUseNagle(bool on) { useNagle_ = on; }
    // How long each address may take to connect; none leaves it to the
    // system. Running out counts as that address's failure, NetworkError
    // TimedOut.
    TimeLimit ConnectTimeout() const { return connectTimeout_; }
    void SetConnectTimeout(TimeLimit limit) { connectTimeout_ = limit; }

    // --- Commands and replies ---

    // Reads one reply: its lines and the code of the last one; whether the
    // code is the one wanted is the protocol's to judge. The whole reply
    // must arrive within ReadTimeout, which is checked before every receive,
    // also while data keeps arriving. A reply of more than kMaxReplyLines
    // lines, blank lines between its lines counted, closes the connection
    // and raises Error.
    Reply ReadReply();

    // RFC 5321 (section 4.5.3.1.5) allows reply lines of 512 octets; these
    // limits leave a server ample room and keep a hostile one from filling
    // the memory.
    static constexpr size_t kMaxLineLength = 64 * 1024;
    static constexpr size_t kMaxReplyLines = 1000;

    // Sends the command as a line and reads its reply (see ReadReply).
    Reply SendCommand(std::string_view command);

    // Whether the peer has sent something that has not been read: a line
    // other than blanks in the input, or bytes waiting at the socket, which
    // are taken in without waiting.
    bool ReplyWaiting();

    // --- Receiving ---

    // The bytes before the next LF, without it and without one CR before
    // it; within ReadTimeout. Raises ConnectionClosedError when the
    // connection is known closed and the buffer holds no line end. Returns
    // an empty text when the peer closes with bytes left over. A line longer
    // than kMaxLineLength closes the connection and raises Error.
    std::string ReceiveLine();
    // The bytes received and not yet read.
    size_t BufferedCount() const { return inputBuffer_.size(); }

    // --- Sending ---
    //
    // What is sent is gathered and handed to the transport in blocks of up
    // to SendBufferSize bytes, and always before the connection waits for
    // the peer: the lines of one command phase leave in one write, and no
    // small write waits for the peer's delayed acknowledgement. A failure of
    // the transport therefore surfaces at the send that fills a block, at
    // Flush, or at the next wait for a reply.

    // Each hand-over to the transport takes at most WriteTimeout.
    void SendText(std::string_view text);
    void SendLine(std::string_view text);
    // Hands everything gathered to the transport now.
    void Flush();

    // --- Connection state ---

    // Whether the socket is open, after acting on a close already seen.
    bool IsConnected();
    // Hands over what is gathered, unless the close is abortive, and closes
    // the socket (also when that fails).
    void CloseConnection();
    // Closes the socket and reports the two statuses. What is gathered and
    // not yet handed to the transport is dropped; what the system holds
    // still leaves before the close, unless the close is abortive.
    void DropSocket();

    // While on, every close of the socket (DropSocket, CloseConnection, a
    // failure or a time limit) is abortive: the system drops what it has
    // not yet sent and resets the connection, and TLS says no goodbye, so
    // the peer never receives the rest (RFC 9293, section 3.10.7.1: ABORT).
    // A protocol switches it on while the peer must not take a partial
    // transfer for a finished one.
    void SetAbortiveClose(bool on) { abortiveClose_ = on; }

    // Ends the connection at once from another thread (a user's cancel):
    // the socket is shut down, so the operation running on it fails and
    // nothing more goes out, its close is abortive, and connecting fails
    // until ClearAbort. The only members safe to call while another thread
    // uses the connection.
    void Abort() { socketHandle_.Interrupt(); }
    void ClearAbort() { socketHandle_.ClearInterrupt(); }

    Socket& SocketHandle() { return socketHandle_; }
    WorkProgress& Progress() { return progress_; }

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
    // the certificate or the handshake, NetworkError TimedOut reports a
    // handshake that ran out of time, NetworkError a failed socket.
    // ConnectionClosedError when the connection is not open.
    void StartTls(const std::string& serverName, const std::string& caFile = {});
    // Whether the connection currently runs over TLS.
    bool TlsActive() const;
    // The TLS version in use ("TLSv1.3"); empty while the connection is plain.
    std::string TlsVersion() const;
    // The subject of the server's certificate (RFC 4514); empty while the
    // connection is plain.
    std::string TlsPeerSubject() const;

    // Routes every later send, receive and wait through the transport until
    // the socket closes; the plain socket transport serves again afterwards.
    // Bytes still buffered from the old transport are not touched (StartTls
    // is the way to switch to TLS: it discards them).
    void SetTransport(std::unique_ptr<Transport> transport);
    Transport& ActiveTransport() { return *transport_; }

    // --- Time limits ---

    // None (the default) means no limit. The read limit bounds each whole
    // wait for something from the peer: a reply with all its lines, a line,
    // the TLS handshake. The write limit bounds each hand-over to the
    // transport. Each operation reads the limit when it starts, so a
    // protocol client may set another one for every phase of its dialogue.
    // A limit that runs out drops the socket and raises NetworkError
    // TimedOut.
    TimeLimit ReadTimeout() const { return readTimeout_; }
    void SetReadTimeout(TimeLimit limit) { readTimeout_ = limit; }
    TimeLimit WriteTimeout() const { return writeTimeout_; }
    void SetWriteTimeout(TimeLimit limit) { writeTimeout_ = limit; }

    // The moment by which everything must be over, whatever the limits of
    // the single waits say: every wait, connecting included, ends by then
    // at the latest. Passing it drops the socket and raises Error with
    // kOverallTimeoutText. None (the default) sets no such moment.
    const Deadline& OverallDeadline() const { return overallDeadline_; }
    void SetOverallDeadline(const Deadline& deadline) { overallDeadline_ = deadline; }
    static constexpr const char* kOverallTimeoutText =
        "Die Verbindung hat länger gedauert, als die Zeitlimits insgesamt zulassen; sie wurde getrennt.";

    // --- Buffers ---

    void SetRecvBufferSize(int size);
    int SendBufferSize() const { return sendBufferSize_; }
    void SetSendBufferSize(int size);

protected:
    // The addresses to try for the host, in order (SocketApi::HostToIPs).
    virtual std::vector<std::string> ResolveHost(const std::string& host);

private:
    void OpenAndConnect();
    bool TryAddress(const std::string& address, bool last);
    void ResetForConnect();

    // The deadline of one operation with the limit, or the overall one when
    // that comes first.
    Deadline Within(TimeLimit limit) const;

    std::string ReceiveLineWithin(const Deadline& limit);
    // The next line that holds more than blanks, trimmed; every line read
    // counts towards the reply's lines.
    std::string ReceiveReplyLine(const Deadline& limit, size_t& linesRead);
    size_t ReceiveIntoBuffer(const Deadline& limit);
    // Waits for something to read within the limit; while bytes handed to
    // the transport await the peer's acknowledgement, reports them as they
    // are acknowledged.
    bool WaitReadable(const Deadline& limit);
    // Reports the bytes the peer has acknowledged since the last report as
    // write work.
    void ReportAcknowledged();
    [[noreturn]] void RaiseTooManyLines();
    void DiscardBytes(size_t count);

    // Drops an open socket when the peer is known to have closed; true when
    // no open socket remains.
    bool NoteClosedPeer();
    // ConnectionClosedError when no open socket remains, even while received
    // bytes wait in the buffer.
    void RequireOpen();
    // ConnectionClosedError when no open socket remains and the buffer is
    // empty.
    void RequireOpenOrBuffered();
    [[noreturn]] void RaiseTimeout();
    [[noreturn]] void RaiseLineTooLong();
    void Write(const char* memory, size_t count);

    WorkProgress progress_;
    Socket socketHandle_;
    std::string host_;
    int port_ = 0;
    bool useNagle_ = true;
    TimeLimit connectTimeout_;

    std::string inputBuffer_;
    // Left uninitialised: a reply uses a few hundred of its bytes, and
    // zeroing the rest would only touch memory.
    std::unique_ptr<char[]> receiveArea_;
    size_t receiveAreaSize_ = 0;
    bool peerClosed_ = false;
    bool abortiveClose_ = false;
    // Bytes handed to the transport since connecting, and how many of them
    // have been reported as acknowledged by the peer.
    int64_t handedOver_ = 0;
    int64_t acknowledged_ = 0;
    int sendBufferSize_ = 32768;
    std::string pendingSend_; // gathered, not yet handed to the transport
    TimeLimit readTimeout_;
    TimeLimit writeTimeout_;
    Deadline overallDeadline_ = Deadline::After(std::nullopt);
    std::unique_ptr<Transport> transport_;
};

} // namespace sendolin
