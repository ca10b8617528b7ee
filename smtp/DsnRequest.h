// A request for delivery status notifications (RFC 3461): which reports the
// recipients' servers send back, how much of the message a report of a
// failure carries, and the identifier that ties the reports to the message.
#pragma once

#include <string>

namespace sendolin {

struct DsnRequest {
    // The NOTIFY value of each RCPT (section 4.1): "NEVER", or one or more
    // of SUCCESS, FAILURE and DELAY separated by commas.
    std::string notify;
    // The RET value of MAIL (section 4.3): "HDRS", "FULL", or empty for the
    // server's choice.
    std::string ret;
    // The ENVID of MAIL (section 4.4), as it stands; the client codes it as
    // xtext.
    std::string envelopeId;
};

// The text as xtext (RFC 3461, section 4): "+", "=" and every byte outside
// "!" to "~" as "+" and two upper-case hexadecimal digits.
std::string XText(const std::string& text);

} // namespace sendolin
