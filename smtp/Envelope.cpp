#include "smtp/Envelope.h"

#include "mail/Mailbox.h"
#include "mail/Message.h"
#include "mail/WireAddress.h"
#include "platform/Error.h"

namespace sendolin {

// The last line of defence: the send command has checked every address
// already (CheckMessageAddresses), but no text that is no Mailbox may reach a
// command line, whoever filled the message.
std::string Envelope::Take(const std::string& address, bool smtpUtf8Offered)
{
    std::string wire = CheckedWireMailbox(address);
    if (HasNonAsciiLocalPart(address)) {
        if (!smtpUtf8Offered)
            throw Error("Die Adresse „" + address +
                            "“ enthält Zeichen außerhalb von ASCII vor dem @, und der Server nimmt solche Adressen "
                            "nicht an (SMTPUTF8).",
                        FailureKind::AddressRefused);
        needsSmtpUtf8_ = true;
    }
    return wire;
}

Envelope::Envelope(const std::string& from, const std::vector<std::string>& recipients, bool smtpUtf8Offered)
{
    from_ = Take(from, smtpUtf8Offered);
    for (const std::string& recipient : recipients)
        recipients_.push_back(Take(recipient, smtpUtf8Offered));
}

Envelope::Envelope(const Message& message, bool smtpUtf8Offered)
{
    const auto take = [&](const std::string& address) { return Take(address, smtpUtf8Offered); };
    from_ = take(message.From().Address());
    for (const AddressList* list : {&message.To(), &message.Cc(), &message.Bcc()})
        for (const MailAddress& recipient : *list)
            recipients_.push_back(take(recipient.Address()));
    // Addresses of the header block alone: the message carries them in UTF-8
    // as well (RFC 6532), and a refused domain must stop it before MAIL.
    for (const MailAddress& item : message.ReplyTo())
        take(item.Address());
    for (const MailAddress* item : {&message.Sender(), &message.ReceiptRecipient()})
        if (!item->Address().empty())
            take(item->Address());
}

std::vector<std::string> Envelope::MailParameters() const
{
    if (needsSmtpUtf8_)
        return {"SMTPUTF8"};
    return {};
}

} // namespace sendolin
