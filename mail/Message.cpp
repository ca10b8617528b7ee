#include "mail/Message.h"

namespace sendolin {

void Message::ResetMessage()
{
    ccList_.Clear();
    bccList_.Clear();
    date_ = {};
    from_.SetText("");
    newsGroups_.clear();
    organization_.clear();
    references_.clear();
    replyTo_.Clear();
    subject_.clear();
    recipients_.Clear();
    priority_ = Priority::Normal;
    receiptRecipient_.SetText("");
    contentType_.clear();
    charSet_.clear();
    contentTransferEncoding_.clear();
    sender_.SetText("");
    extraHeaders_.Clear();
    SetUseNowForDate(true);
    parts_.Clear();
    body_.clear();
}

} // namespace sendolin
