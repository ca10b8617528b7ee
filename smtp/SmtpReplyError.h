// The server refused a step of the SMTP dialogue: the message is its last
// reply line, and the reply code travels with it.
#pragma once

#include "platform/Error.h"

#include <string>

namespace sendolin {

class SmtpReplyError : public Error {
public:
    SmtpReplyError(int replyCode, std::string replyLine) : Error(std::move(replyLine)), replyCode_(replyCode) {}
    int ReplyCode() const noexcept { return replyCode_; }

private:
    int replyCode_;
};

} // namespace sendolin
