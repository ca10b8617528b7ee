// The SMTP client (RFC 821 and RFC 5321 over one TCP connection): greeting
// and EHLO or HELO on connecting, with the authentication mechanisms the
// server offers; per delivery RSET, an optional AUTH (RFC 4954), MAIL, one RCPT
// per recipient, DATA, the message and the end-of-data line (RSET, MAIL,
// RCPT and DATA in one write when the server offers PIPELINING, RFC 2920);
// QUIT on closing. Depending on Security the dialogue runs in plain text, switches
// to TLS with STARTTLS after the first EHLO (RFC 3207), or runs inside TLS
// from the first byte (RFC 8314). Every wait is bounded by TimeLimits (RFC
// 5321, section 4.5.3.2). The client has a LineConnection, which speaks
// the lines of the dialogue, and a MessageWriter, whose text reaches the
// connection as message data through a DataLineFilter.
//
// Calling order: set Host, Port, UserId, Password (or AccessTokenSource),
// LoginType, Security, CAFile and TimeLimits; ConnectToHost; DeliverMessage (as often as
// wanted); CloseConnection, in every case.
#pragma once

#include "mime/MessageWriter.h"
#include "net/LineConnection.h"
#include "net/Reply.h"
#include "smtp/DataLineFilter.h"
#include "smtp/DsnRequest.h"
#include "smtp/LoginType.h"
#include "smtp/SmtpTimeouts.h"
#include "smtp/TlsMode.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

class Envelope;
class Message;

// What the last delivery learned from the server, for a record of it.
struct DeliveryReport {
    // Each recipient in wire form with the server's reply to its RCPT, as
    // far as the dialogue got.
    std::vector<std::pair<std::string, Reply>> recipients;
    // The SASL mechanism of the login ("PLAIN"); empty without one.
    std::string loginMechanism;
    // The server's reply to the end of the message data, once it came.
    std::optional<Reply> verdict;
    // Whether notifications were asked for, and whether the server offered
    // them (RFC 3461).
    bool dsnRequested = false;
    bool dsnOffered = false;
};

// Gives the access token for an OAuth login, fetched (or renewed) when the
// session logs in; raises Error when there is none.
using AccessTokenSource = std::function<std::string()>;

class SmtpClient {
public:
    SmtpClient();
    virtual ~SmtpClient() = default;
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    // Connects, reads the 220 greeting and sends EHLO (HELO when EHLO is
    // refused), with TLS as Security says: before the greeting for
    // Implicit; for the STARTTLS modes, when the reply offers it,
    // "STARTTLS", the handshake on its 220 and EHLO again, whose reply alone
    // then tells what the server offers. The TLS handshake checks the
    // server's certificate against CAFile (or the system's trusted
    // authorities) and Host; when it fails (TlsError), nothing more is
    // sent. On any other failure after the connection stands, "Quit" is
    // sent, the connection closed and the failure passed on.
    void ConnectToHost();

    // Sends one message over the open connection. Before anything goes out,
    // every address that the envelope or the header block carries is checked
    // for control bytes and taken into wire form (see Envelope: IDNA, and
    // SMTPUTF8 when the server offers it), every attachment is opened for
    // reading (FileOpenError), a login is checked against the password rule
    // of Security, and a message larger than the SIZE the server announced
    // is refused (Error naming both sizes). MAIL declares the message's size
    // when the server announced SIZE (RFC 1870), and BODY=8BITMIME when the
    // message holds 8-bit text, which it does only when the server announced
    // 8BITMIME (RFC 6152). A recipient is accepted with 250 or 251. A
    // refusal raises SmtpReplyError with the server's reply line; the
    // connection then stays open. With PIPELINING the replies of the group
    // are all read first and the first refusal among them is raised; a
    // DATA accepted after a refusal closes the connection without the
    // end-of-data line, so no empty message is delivered. Any failure while
    // the message data goes out (a file that cannot be read or whose size
    // has changed since it was measured, a broken connection) closes the
    // connection without the end-of-data line and without "Quit", so the
    // server discards the message, and passes on.
    void DeliverMessage(const Message& message);

    // Sends a finished message as it stands, in the same way: text is the
    // whole message with CR LF line ends (the client dot-stuffs it), from
    // and recipients the envelope's addresses. MAIL declares BODY=8BITMIME
    // when the text holds 8-bit bytes and the server announced 8BITMIME.
    void DeliverMessageText(const std::string& from, const std::vector<std::string>& recipients, std::string_view text);

    // Sends "Quit" (no reply is awaited) while connected and always closes
    // the socket, also when "Quit" cannot be sent; that failure passes on.
    void CloseConnection();

    // Runs the exchange of the LoginType (for Password AUTH PLAIN when
    // the last EHLO reply offered it, otherwise AUTH LOGIN; for OAuth AUTH
    // XOAUTH2 when offered, otherwise OAUTHBEARER) and answers true; sends
    // nothing for None. Either way the session counts as authenticated
    // afterwards, unless the exchange fails: a refusal raises SmtpReplyError
    // with the server's final reply. The password rule of Security holds for
    // the token too (SecurityPolicyError, nothing sent, no token fetched).
    bool RunAuthentication();

    bool SessionAuthenticated() const { return sessionAuthenticated_; }
    // Mechanism names of the last EHLO reply, in upper case, each once.
    const std::vector<std::string>& OfferedAuthSchemes() const { return offeredAuthSchemes_; }

    // The server: a name, a dotted IPv4 address or an IPv6 address (bare or
    // in brackets, "[::1]"); the port 25 unless set.
    const std::string& Host() const { return connection_.Host(); }
    void SetHost(std::string host) { connection_.SetHost(std::move(host)); }
    int Port() const { return connection_.Port(); }
    void SetPort(int port) { connection_.SetPort(port); }
    void SetRecvBufferSize(int size) { connection_.SetRecvBufferSize(size); }

    void SetLoginType(LoginType type) { loginType_ = type; }
    const std::string& Password() const { return password_; }
    void SetPassword(std::string password) { password_ = std::move(password); }
    const std::string& UserId() const { return userId_; }
    void SetUserId(std::string userId) { userId_ = std::move(userId); }
    void SetAccessTokenSource(AccessTokenSource source) { accessTokenSource_ = std::move(source); }

    // Notifications to ask for with every delivery (RFC 3461), when the
    // server offers DSN; none unless set.
    void SetDsnRequest(std::optional<DsnRequest> request) { dsnRequest_ = std::move(request); }
    // What the last delivery learned; reset when one starts.
    const DeliveryReport& Report() const { return report_; }

    // The default None speaks plain text, as the user chose.
    TlsMode Security() const { return security_; }
    void SetSecurity(TlsMode security) { security_ = security; }
    // A PEM file of the certificate authorities to trust instead of the
    // system's; empty: the system's.
    const std::string& CAFile() const { return caFile_; }
    void SetCAFile(std::string file) { caFile_ = std::move(file); }
    // The limits of the waits; the default None() waits without limit. The
    // session sets the connection's ConnectTimeout, ReadTimeout and
    // WriteTimeout from them before each phase of the dialogue, and its
    // OverallDeadline from their bounds of a whole session: OpeningLimit
    // from ConnectToHost on, DeliveryLimit more for each delivery once the
    // message is measured. Passing it ends the session with Error
    // (LineConnection::kOverallTimeoutText).
    const SmtpTimeouts& TimeLimits() const { return timeLimits_; }
    void SetTimeLimits(const SmtpTimeouts& limits) { timeLimits_ = limits; }

    // Receives the text of every message delivered, as the writer makes it
    // and before it becomes message data: without the dot-stuffing of RFC
    // 5321, section 4.5.2, so the bytes the server stores. May be empty.
    ByteSink OnMessageText;
    // Called once the end-of-data line has been handed to the system: from
    // then on the server may store the message, whatever becomes of the
    // session. May be empty.
    std::function<void()> OnEndOfData;

    // The connection of the session, and through it its progress reports.
    LineConnection& Connection() { return connection_; }

    // Whether the address, as the socket layer reports a peer (dotted IPv4,
    // IPv6 in its RFC 5952 form), is this computer: 127.0.0.0/8, ::1, or
    // 127.0.0.0/8 mapped into IPv6. Anything else counts as remote.
    static bool IsLoopbackAddress(std::string_view ip);

    // The name the client gives in EHLO and HELO (RFC 5321, section
    // 4.1.4): the host's name when it is fully qualified (holds a dot),
    // otherwise an address literal of the connection's local address as the
    // socket layer reports it: "[192.0.2.1]", "[IPv6:2001:db8::1]" (an
    // IPv4 address mapped into IPv6 as IPv4).
    static std::string HelloName(std::string_view hostName, std::string_view localIp);

protected:
    // Whether the connected server is this computer, by the address the
    // connection reached, not by the name it was given.
    virtual bool PeerIsLoopback();

private:
    // Sends the command and returns its reply, whatever its code. A reply
    // that arrives before its command is a protocol error (Error, the
    // connection closed): it would be taken for the answer to the command.
    Reply SendCommand(std::string_view command);
    // The same, and raises SmtpReplyError of the kind refusal with the reply
    // unless it has the required code; the connection stays open either way.
    Reply SendRequiringCode(std::string_view command, int code, FailureKind refusal = FailureKind::Other);
    // Raises the protocol error when a reply waits before a command is sent.
    void RefuseEarlyReply();
    // Sends the end-of-data line and returns the server's verdict on the
    // message; a connection that ends before it raises Error saying that
    // the delivery is uncertain.
    Reply EndMessageData();

    // Hands message text to the connection as message data.
    void SendMessageData(std::string_view text);

    // Reads the mechanism names from the AUTH lines of the EHLO reply; the
    // first line, the server's salutation, is not one of them.
    void ParseEhloAuthSchemes(const Reply& ehlo);
    // Whether the server's last EHLO reply offered a mechanism for the type.
    bool IsAuthSchemeOffered(LoginType type) const;
    bool Offers(std::string_view mechanism) const;
    void AuthPlain();
    void AuthLogin();
    void AuthBearer();

    void SayHello();
    static bool EhloOffers(const Reply& ehlo, std::string_view keyword);
    // The parameters that follow the keyword on its line of the EHLO reply;
    // none when the reply does not name it.
    static std::optional<std::string> EhloParameters(const Reply& ehlo, std::string_view keyword);
    // Raises Error before anything of the delivery is sent when the message
    // is larger than the server's announced limit.
    void CheckSizeLimit(const MessageMeasure& measure) const;
    // The parameters of MAIL FROM (RFC 5321, section 4.1.1.2) for the
    // message as measured, each as it follows the address after a blank.
    std::vector<std::string> MailParameters(const Envelope& envelope, const MessageMeasure& measure) const;
    // The parameters of RCPT TO: NOTIFY when notifications are asked for
    // and offered.
    std::vector<std::string> RcptParameters() const;
    // Everything of a delivery from the login on, once the envelope is
    // known and the message measured: writeData hands over the message.
    void Transmit(const Envelope& envelope, const MessageMeasure& measure, int64_t dataSizeAtMost,
                  const std::function<void()>& writeData);
    // MAIL, each RCPT and DATA, up to DATA's 354 (in one group led by RSET
    // when withRset); the first refusal raises SmtpReplyError with its reply
    // line.
    void SendEnvelopeInStep(const std::string& mailFrom, const std::vector<std::string>& recipients);
    void SendEnvelopeInOneGroup(const std::string& mailFrom, const std::vector<std::string>& recipients, bool withRset);
    void NegotiateStartTls();
    void CheckLoginIsProtected();
    void LimitWaits(TimeLimit sendLimit, TimeLimit replyLimit);

    LineConnection connection_;
    DataLineFilter dataFilter_;
    std::string dataOut_;
    MessageWriter writer_;

    bool sessionAuthenticated_ = false;
    LoginType loginType_ = LoginType::None;
    std::vector<std::string> offeredAuthSchemes_;
    std::string password_;
    std::string userId_;
    AccessTokenSource accessTokenSource_;
    TlsMode security_ = TlsMode::None;
    std::string caFile_;
    SmtpTimeouts timeLimits_;
    // What the last EHLO reply offered, and the server's reply line when it
    // refused STARTTLS in this session.
    bool startTlsOffered_ = false;
    // RFC 6531: the last EHLO reply offered SMTPUTF8.
    bool smtpUtf8Offered_ = false;
    std::string startTlsRefusal_;
    bool eightBitMimeOffered_ = false;
    // RFC 2920: the last EHLO reply offered PIPELINING.
    bool pipeliningOffered_ = false;
    // RFC 3461: the last EHLO reply offered DSN.
    bool dsnOffered_ = false;
    std::optional<DsnRequest> dsnRequest_;
    DeliveryReport report_;
    // The SIZE the last EHLO reply announced (RFC 1870, section 4): none
    // when it did not announce SIZE, 0 when it named no limit.
    std::optional<int64_t> sizeLimit_;
    // Whether the TCP connection of this session was made, so that there is
    // someone to say goodbye to.
    bool connectionStands_ = false;
};

} // namespace sendolin
