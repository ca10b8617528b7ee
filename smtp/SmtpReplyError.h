// The server refused a step of the SMTP dialogue: the message is the last
// line of its reply, shown safely (escaped and cut, ShownText), and the reply
// code travels with it. Its kind is the one the refused step gives a
// permanent refusal; a 4xx reply is temporary whatever the step (RFC 5321, section 4.2.1), and 530 asks for a login
// whatever the command (RFC 4954, section 6).
#pragma once

#include "net/Reply.h"
#include "platform/Error.h"
#include "platform/ShownText.h"

namespace sendolin {

class SmtpReplyError : public Error {
public:
    explicit SmtpReplyError(const Reply& reply, FailureKind permanent = FailureKind::Other)
        : Error(platform::ShownText(reply.LastLine()), KindOf(reply.code, permanent)),
          replyCode_(reply.code)
    {}
    int ReplyCode() const noexcept { return replyCode_; }

private:
    static FailureKind KindOf(int code, FailureKind permanent)
    {
        if (code >= 400 && code < 500)
            return FailureKind::Temporary;
        return code == 530 ? FailureKind::SignIn : permanent;
    }

    int replyCode_;
};

} // namespace sendolin
