#include "smtp/Envelope.h"

#include "mail/Message.h"
#include "mail/WireAddress.h"
#include "platform/Error.h"

namespace sendolin {

Envelope::Envelope(const Message& message, bool smtpUtf8Offered)
{
    const auto take = [&](const std::string& address) {
        if (HasNonAsciiLocalPart(address)) {
            if (!smtpUtf8Offered)
                throw Error("Die Adresse „" + address +
                            "“ enthält Zeichen außerhalb von ASCII vor dem @, und der Server nimmt solche Adressen "
                            "nicht an (SMTPUTF8).");
            needsSmtpUtf8_ = true;
        }
        return WireAddress(address);
    };
    from_ = take(message.From().Address());
    for (const AddressList* list : {&message.Recipients(), &message.CCList(), &message.BccList()})
        for (const MailAddress& recipient : *list)
            recipients_.push_back(take(recipient.Address()));
    // Addresses of the header block alone: the message carries them in UTF-8
    // as well (RFC 6532), and a refused domain must stop it before MAIL.
    for (const MailAddress& item : message.ReplyTo())
        take(item.Address());
    take(message.Sender().Address());
    take(message.ReceiptRecipient().Address());
}

std::vector<std::string> Envelope::MailParameters() const
{
    if (needsSmtpUtf8_)
        return {"SMTPUTF8"};
    return {};
}

} // namespace sendolin
