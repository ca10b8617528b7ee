// The server refused a step of the SMTP dialogue: the message is the last
// line of its reply, shown safely (escaped and cut, ShownText), and the reply
// code travels with it.
#pragma once

#include "net/Reply.h"
#include "platform/Error.h"
#include "platform/ShownText.h"

namespace sendolin {

class SmtpReplyError : public Error {
public:
    explicit SmtpReplyError(const Reply& reply) : Error(platform::ShownText(reply.LastLine())), replyCode_(reply.code)
    {}
    int ReplyCode() const noexcept { return replyCode_; }

private:
    int replyCode_;
};

} // namespace sendolin
