// The one e-mail message of the program: sender, recipients, subject,
// priority, read-receipt address, plain-text body and its parts. The message
// owns all its lists, items and parts.
#pragma once

#include "mail/AddressList.h"
#include "mail/HeaderFields.h"
#include "mail/MailAddress.h"
#include "mail/MessageParts.h"
#include "platform/Clock.h"

#include <string>
#include <vector>

namespace sendolin {

enum class Priority { Highest, High, Normal, Low, Lowest };

// The fields a writer fills in for one write, in place of the message's
// own: the content type and transfer encoding of what it writes, and the
// Message-ID it goes out with.
struct HeaderOverrides {
    std::string contentType;
    std::string contentTransferEncoding;
    std::string messageId;
};

class Message {
public:
    Message() = default;
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    // The header block of the message (RFC 822 section 4) as a new list of
    // folded header lines. Raises Error when the local offset from UTC cannot
    // be read.
    HeaderFields GenerateHeaderBlock() const;
    // The same with the fields given in place of the message's own.
    HeaderFields GenerateHeaderBlock(const HeaderOverrides& fields) const;

    std::vector<std::string>& Body() { return body_; }
    const std::vector<std::string>& Body() const { return body_; }
    void SetBody(std::vector<std::string> lines) { body_ = std::move(lines); }

    // Blind-copy recipients: for the envelope only, never in the header.
    AddressList& Bcc() { return bccList_; }
    const AddressList& Bcc() const { return bccList_; }
    AddressList& Cc() { return ccList_; }
    const AddressList& Cc() const { return ccList_; }
    AddressList& To() { return recipients_; }
    const AddressList& To() const { return recipients_; }
    AddressList& ReplyTo() { return replyTo_; }
    const AddressList& ReplyTo() const { return replyTo_; }

    MailAddress& From() { return from_; }
    const MailAddress& From() const { return from_; }
    MailAddress& Sender() { return sender_; }
    const MailAddress& Sender() const { return sender_; }
    // The address of the read-receipt request ("Disposition-Notification-To").
    MailAddress& ReceiptRecipient() { return receiptRecipient_; }
    const MailAddress& ReceiptRecipient() const { return receiptRecipient_; }

    const std::string& ContentType() const { return contentType_; }
    void SetContentType(std::string contentType) { contentType_ = std::move(contentType); }
    const std::string& ContentTransferEncoding() const { return contentTransferEncoding_; }
    void SetContentTransferEncoding(std::string encoding) { contentTransferEncoding_ = std::move(encoding); }

    // The message date; the zero date means "not set": the header then
    // carries the time it is generated.
    const platform::DateTime& Date() const { return date_; }
    void SetDate(const platform::DateTime& date) { date_ = date; }
    bool UseNowForDate() const { return date_.IsZero(); }

    // The "Message-ID" field's value, "<left@right>" (RFC 5322, section
    // 3.6.4); empty: the header block carries none.
    const std::string& MessageId() const { return messageId_; }
    void SetMessageId(std::string id) { messageId_ = std::move(id); }

    // Further header lines, appended at the end of the header block.
    HeaderFields& ExtraHeaders() { return extraHeaders_; }
    const HeaderFields& ExtraHeaders() const { return extraHeaders_; }

    sendolin::Priority Priority() const { return priority_; }
    void SetPriority(sendolin::Priority priority) { priority_ = priority; }
    const std::string& Subject() const { return subject_; }
    void SetSubject(std::string subject) { subject_ = std::move(subject); }

    MessageParts& Parts() { return parts_; }
    const MessageParts& Parts() const { return parts_; }

    // The HTML alternative of the body (RFC 2046, section 5.1.4), as lines
    // of UTF-8 text; empty: the message is plain text. The body is then its
    // text alternative.
    std::vector<std::string>& Html() { return html_; }
    const std::vector<std::string>& Html() const { return html_; }
    // The files the HTML shows by "cid:" URLs (RFC 2392): attachments, each
    // with its Content-ID, that go out beside the HTML (RFC 2387).
    MessageParts& InlineParts() { return inlineParts_; }
    const MessageParts& InlineParts() const { return inlineParts_; }
    // Whether the body is flowed text (RFC 3676): a line that ends in a
    // blank goes on in the next.
    bool FlowedBody() const { return flowedBody_; }
    void SetFlowedBody(bool flowed) { flowedBody_ = flowed; }

private:
    std::vector<std::string> body_;
    AddressList recipients_;
    AddressList bccList_;
    AddressList ccList_;
    MessageParts parts_;
    std::vector<std::string> html_;
    MessageParts inlineParts_;
    bool flowedBody_ = false;
    MailAddress from_;
    AddressList replyTo_;
    MailAddress sender_;
    HeaderFields extraHeaders_;
    MailAddress receiptRecipient_;

    std::string contentType_;
    std::string contentTransferEncoding_;
    platform::DateTime date_;
    std::string messageId_;
    sendolin::Priority priority_ = sendolin::Priority::Normal;
    std::string subject_;
};

} // namespace sendolin
