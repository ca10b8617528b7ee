// What a window shows of its files and its sends: sizes in German units,
// the attachments' summary, and the status line a send ends with. Every
// view shows the same texts.
#pragma once

#include "compose/SendMail.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sendolin {

// "512 Bytes", "1,5 KB", "2,0 MB": binary units with one decimal and the
// German decimal comma.
std::string SizeText(int64_t bytes);

// "Kein Anhang", "1 Anhang, 3,0 KB", "2 Anhänge, zusammen 1,2 MB".
std::string AttachmentSummary(int count, int64_t totalBytes);

// The warning that files were already attached and stay attached once;
// empty when none was.
std::string AlreadyAttachedWarning(const std::vector<std::string>& files);

// The status line after a send: text leads with the outcome; details (the
// tooltip) hold the time, the recipients in full and the whole failure.
struct StatusLine {
    std::string text;
    std::string details;
};

// What the send that ended is about.
struct EndedSend {
    SendOutcome outcome = SendOutcome::None;
    std::string recipients; // as ShownRecipients gives them
    std::string time;       // the local time it ended, as the desktop writes it
    std::string error;      // the failure's message, for Failed
    std::string lastStatus; // the last status the send reported
    // Whether the whole message had left before a cancel: the server may
    // then deliver it.
    bool endOfMessageLeft = false;
};

StatusLine SendStatusLine(const EndedSend& send);

} // namespace sendolin
