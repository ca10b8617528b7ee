// The header block that goes before the body of every message sent: which
// fields, in which order, under which condition.

#include "mail/HeaderEncoding.h"
#include "mail/MailDate.h"
#include "mail/Message.h"

namespace sendolin {

HeaderFields Message::GenerateHeaderBlock() const
{
    return GenerateHeaderBlock({contentType_, contentTransferEncoding_, messageId_});
}

namespace {

// What stands on a field's first line before its value: the name, ":" and a
// blank.
size_t FieldStart(std::string_view name)
{
    return name.size() + 2;
}

} // namespace

HeaderFields Message::GenerateHeaderBlock(const HeaderOverrides& fields) const
{
    HeaderFields header;
    // A field whose value comes out empty is left out by WriteValue.
    header.WriteValue("From", EncodeAddressItem(from_, FieldStart("From")));
    header.WriteValue("Subject", EncodeHeaderText(subject_, {}, FieldStart("Subject")));
    header.WriteValue("To", EncodeAddressList(recipients_, FieldStart("To")));
    header.WriteValue("Cc", EncodeAddressList(ccList_, FieldStart("Cc")));
    header.WriteValue("Content-Type", fields.contentType);
    // A reader takes the content fields for MIME only when the message says
    // it is one (RFC 2045, section 4).
    if (parts_.Count() > 0 || !fields.contentType.empty() || !fields.contentTransferEncoding.empty())
        header.WriteValue("MIME-Version", "1.0");
    header.WriteValue("Content-Transfer-Encoding", fields.contentTransferEncoding);
    header.WriteValue("Sender", EncodeAddressItem(sender_, FieldStart("Sender")));
    header.WriteValue("Reply-To", EncodeAddressList(replyTo_, FieldStart("Reply-To")));
    header.WriteValue("Disposition-Notification-To",
                      EncodeAddressItem(receiptRecipient_, FieldStart("Disposition-Notification-To")));
    header.WriteValue("Date", FormatMailDate(UseNowForDate() ? platform::NowLocal() : date_));
    header.WriteValue("Message-ID", fields.messageId);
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
