// The server refused a step of the SMTP dialogue: the message is the last
// line of its reply, and the reply code travels with it.
#pragma once

#include "net/Reply.h"
#include "platform/Error.h"

namespace sendolin {

class SmtpReplyError : public Error {
public:
    explicit SmtpReplyError(const Reply& reply) : Error(reply.LastLine()), replyCode_(reply.code) {}
    int ReplyCode() const noexcept { return replyCode_; }

private:
    int replyCode_;
};

} // namespace sendolin
