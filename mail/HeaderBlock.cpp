// The header block that goes before the body of every message sent: which
// fields, in which order, under which condition.

#include "mail/HeaderEncoding.h"
#include "mail/Message.h"
#include "mail/MailDate.h"
#include "platform/CodePage.h"

namespace sendolin {

namespace {

// The message still holds its texts in the ANSI code page; the header
// encoding takes UTF-8.
std::string Utf8(const std::string& ansi)
{
    return platform::AnsiToUtf8(ansi);
}

MailAddress Utf8(const MailAddress& item)
{
    MailAddress converted = item;
    converted.SetName(Utf8(item.Name()));
    return converted;
}

AddressList Utf8(const AddressList& list)
{
    AddressList converted;
    for (const MailAddress& item : list)
        converted.Add() = Utf8(item);
    return converted;
}

} // namespace

HeaderFields Message::GenerateHeaderBlock() const
{
    HeaderFields header;
    // A field whose value comes out empty is left out by WriteValue.
    header.WriteValue("From", EncodeAddressItem(Utf8(from_)));
    header.WriteValue("Subject", EncodeHeaderText(Utf8(subject_), {}));
    header.WriteValue("To", EncodeAddressList(Utf8(recipients_)));
    header.WriteValue("Cc", EncodeAddressList(Utf8(ccList_)));
    header.WriteValue("Content-Type", contentType_);
    if (parts_.Count() > 0)
        header.WriteValue("MIME-Version", "1.0");
    header.WriteValue("Content-Transfer-Encoding", contentTransferEncoding_);
    header.WriteValue("Sender", sender_.Text());
    header.WriteValue("Reply-To", EncodeAddressList(Utf8(replyTo_)));
    header.WriteValue("Disposition-Notification-To", EncodeAddressItem(Utf8(receiptRecipient_)));
    header.WriteValue("Date", FormatMailDate(UseNowForDate() ? platform::NowLocal() : date_));
    header.WriteValue("X-Priority", std::to_string(static_cast<int>(priority_) + 1));
    header.WriteValue("X-Library", "Sendolin 1.0");
    // Extra lines go after the generated ones as they are, even when they
    // repeat a generated field.
    header.AddStrings(extraHeaders_);
    return header;
}

} // namespace sendolin
