// The one message being composed, as the user typed it: what the window's
// fields hold, as UTF-8 text. Start-up fills it, a send reads it.
#pragma once

#include "html/MailHtml.h"
#include "mail/Message.h"

#include <string>
#include <vector>

namespace sendolin {

struct MessageDraft {
    std::string displayName;
    std::string from;    // sender address
    std::string replyTo; // reply-to addresses
    std::string to;
    std::string subject;
    Priority priority = Priority::Normal;
    bool readReceipt = false;
    std::string cc;
    std::string bcc;
    std::string body; // lines broken by CR LF, LF or CR
    // The HTML alternative of the body (lines as the body's), its images
    // referred to by cid:; empty: the message is plain text.
    std::string html;
    std::vector<html::InlineImage> inlineImages;
    bool flowedBody = false; // the body is format=flowed text

    bool operator==(const MessageDraft&) const = default;
};

} // namespace sendolin
