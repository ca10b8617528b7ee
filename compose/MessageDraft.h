// The one message being composed, as the user typed it: what the window's
// fields hold, as UTF-8 text. Start-up fills it, a send reads it.
#pragma once

#include "mail/Message.h"

#include <string>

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

    bool operator==(const MessageDraft&) const = default;
};

} // namespace sendolin
