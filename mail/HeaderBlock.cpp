// The header block that goes before the body of every message sent: which
// fields, in which order, under which condition.

#include "mail/HeaderEncoding.h"
#include "mail/Message.h"
#include "mail/MailDate.h"

namespace sendolin {

HeaderFields Message::GenerateHeaderBlock() const
{
    HeaderFields header;
    // A field whose value comes out empty is left out by WriteValue.
    header.WriteValue("From", EncodeAddressItem(from_));
    header.WriteValue("Subject", EncodeHeaderText(subject_, {}));
    header.WriteValue("To", EncodeAddressList(recipients_));
    header.WriteValue("Cc", EncodeAddressList(ccList_));
    header.WriteValue("Content-Type", contentType_);
    // A reader takes the content fields for MIME only when the message says
    // it is one (RFC 2045, section 4).
    if (parts_.Count() > 0 || !contentType_.empty() || !contentTransferEncoding_.empty())
        header.WriteValue("MIME-Version", "1.0");
    header.WriteValue("Content-Transfer-Encoding", contentTransferEncoding_);
    header.WriteValue("Sender", EncodeAddressItem(sender_));
    header.WriteValue("Reply-To", EncodeAddressList(replyTo_));
    header.WriteValue("Disposition-Notification-To", EncodeAddressItem(receiptRecipient_));
    header.WriteValue("Date", FormatMailDate(UseNowForDate() ? platform::NowLocal() : date_));
    header.WriteValue("Message-ID", messageId_);
    // A normal priority is what a message without the field has; stating it
    // only marks the message as machine-made to spam filters.
    if (priority_ != sendolin::Priority::Normal)
        header.WriteValue("X-Priority", std::to_string(static_cast<int>(priority_) + 1));
    header.WriteValue("X-Library", "Sendolin 1.0");
    // Extra lines go after the generated ones as they are, even when they
    // repeat a generated field.
    header.AddStrings(extraHeaders_);
    return header;
}

} // namespace sendolin
