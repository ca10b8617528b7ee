// The envelope of a delivery (RFC 5321 section 3.3): the addresses that MAIL
// and RCPT carry, in wire form, and the MAIL parameters they call for.
#pragma once

#include <string>
#include <vector>

namespace sendolin {

class Message;

class Envelope {
public:
    // Takes every address of the message, in the envelope or only in the
    // header block, in wire form (WireAddress: IDNA A-labels); an address
    // that is no Mailbox raises Error (CheckedWireMailbox). An address
    // whose local part lies outside ASCII needs SMTPUTF8 (RFC 6531); without
    // smtpUtf8Offered it raises Error naming the address. Raises Error too
    // for a domain that IDNA refuses. Nothing has been sent when it raises.
    Envelope(const Message& message, bool smtpUtf8Offered);
    // The envelope of a finished message: the sender and the recipients as
    // given, checked and taken into wire form as above.
    Envelope(const std::string& from, const std::vector<std::string>& recipients, bool smtpUtf8Offered);

    const std::string& From() const { return from_; }
    // To, Cc and Bcc, in this order.
    const std::vector<std::string>& Recipients() const { return recipients_; }

    // The parameters for MAIL FROM: "SMTPUTF8" when an address needs it
    // (RFC 6531 section 3.4), nothing otherwise.
    std::vector<std::string> MailParameters() const;

private:
    // The address in wire form; notes whether it needs SMTPUTF8.
    std::string Take(const std::string& address, bool smtpUtf8Offered);

    std::string from_;
    std::vector<std::string> recipients_;
    bool needsSmtpUtf8_ = false;
};

} // namespace sendolin
