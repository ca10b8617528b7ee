// What the common refusals of the large mail providers mean: for each, one
// German explanation that names the place where the setting is changed and,
// where there is one, the way round it in this program.
#pragma once

#include <span>
#include <string_view>

namespace sendolin {

struct ReplyExplanation {
    // Which replies the explanation is for; an empty or zero field matches
    // every reply.
    int code;                  // the reply code
    std::string_view status;   // the enhanced status code (RFC 3463), e.g. "5.7.139"
    std::string_view fragment; // a text in the reply line, compared without regard to case
    std::string_view server;   // the SMTP server or its domain, e.g. "gmx.net"
    std::string_view text;     // UTF-8
};

// Every explanation, the narrower before the wider, so that the first one
// that matches is the one to show.
std::span<const ReplyExplanation> ReplyExplanations();

// The explanation of a server's reply line (its code, its text, the SMTP
// server it came from); empty when none is known.
std::string_view ExplainReply(int code, std::string_view line, std::string_view server);

} // namespace sendolin
