// The SMTP client (RFC 821 and RFC 5321, plain SMTP over one TCP connection):
// greeting and EHLO or HELO on connecting, with the authentication
// mechanisms the server offers; per delivery RSET, an optional AUTH LOGIN,
// MAIL, one RCPT per recipient, DATA, the message and the end-of-data line;
// QUIT on closing. Calling order: set Host, Port, UserId, Password and
// AuthenticationType; ConnectToHost; DeliverMessage (as often as wanted);
// CloseConnection, in every case.
#pragma once

#include "smtp/IdMessageClient.h"

#include <string>
#include <vector>

namespace sendolin {

class TIdMessage;

enum class TAuthenticationType { atNone, atLogin };

class TIdSMTP : public TIdMessageClient {
public:
    TIdSMTP();

    // Connects, reads the 220 greeting and sends EHLO (HELO when EHLO is
    // refused). On any failure after the connection stands, "Quit" is sent,
    // the connection closed and the failure passed on.
    void ConnectToHost() override;

    // Sends one message over the open connection. Before anything goes out,
    // every address that the envelope or the header block carries is checked
    // for control bytes. A refusal raises EIdProtocolReplyError with the
    // server's last reply line; the connection then stays open.
    virtual void DeliverMessage(TIdMessage& message);

    // Sends "Quit" (no reply is awaited) while connected and always closes
    // the socket, also when "Quit" cannot be sent; that failure passes on.
    void CloseConnection() override;

    // Whether the server's last EHLO reply offered the mechanism.
    virtual bool IsAuthSchemeOffered(TAuthenticationType type) const;

    // Runs the AUTH LOGIN exchange (RFC 4954) for atLogin and answers true;
    // sends nothing for any other type. Either way the session counts as
    // authenticated afterwards, unless the exchange fails.
    virtual bool RunAuthentication();

    bool SessionAuthenticated() const { return sessionAuthenticated_; }
    // Mechanism names of the last EHLO reply, in upper case, each once.
    const std::vector<std::string>& OfferedAuthSchemes() const { return offeredAuthSchemes_; }

    TAuthenticationType AuthenticationType() const { return authenticationType_; }
    void SetAuthenticationType(TAuthenticationType type) { authenticationType_ = type; }
    // The "X-Mailer" header of every message sent; empty: none.
    const std::string& MailAgent() const { return mailAgent_; }
    void SetMailAgent(std::string agent) { mailAgent_ = std::move(agent); }
    const std::string& Password() const { return password_; }
    void SetPassword(std::string password) { password_ = std::move(password); }
    const std::string& UserId() const { return userId_; }
    void SetUserId(std::string userId) { userId_ = std::move(userId); }

    // Copies the settings: AuthenticationType, Host, MailAgent, Password,
    // Port and UserId.
    void Assign(const TIdSMTP& source);

protected:
    // Reads the mechanism names from the AUTH lines of the EHLO reply in
    // ReplyLines; the first line, the server's salutation, is not one of them.
    void ParseEhloAuthSchemes();

private:
    bool sessionAuthenticated_ = false;
    TAuthenticationType authenticationType_ = TAuthenticationType::atNone;
    std::vector<std::string> offeredAuthSchemes_;
    std::string mailAgent_;
    std::string password_;
    std::string userId_;
};

} // namespace sendolin
