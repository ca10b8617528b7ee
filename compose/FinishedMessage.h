// A message that another program wrote (RFC 5322), sent as it stands
// ("/SENDEML:"): its lines end in CR LF, a Bcc field is taken out, and the
// envelope comes from its header fields unless the command line names it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sendolin {

struct FinishedMessage {
    std::string text;                         // the whole message, every line ended by CR LF, without a Bcc field
    std::string sender;                       // the address of Sender, else of From; empty when neither names one
    std::vector<std::string> recipients;      // the addresses of To, Cc and Bcc, in this order
    std::vector<std::string> shownRecipients; // the addresses of To and Cc
    std::string to;                           // the To field's value, for the log
    std::string subject;
    std::string messageId;
};

// Reads the file, no larger than maxBytes (Error of the kind InputFile
// beyond it). A file that does not begin with a header block, or that holds
// a line longer than 998 octets (RFC 5322, section 2.1.1), raises Error of
// the kind InputData; a file that cannot be read raises its error.
FinishedMessage ReadFinishedMessage(const std::string& path, uint64_t maxBytes);

} // namespace sendolin
