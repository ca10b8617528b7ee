// Text lines wrapped for a message's text part: lines longer than 76
// characters are broken at blanks as format=flowed text (RFC 3676), which a
// reader joins again into the paragraph it was, and which reads as plain
// text where it is not understood.
#pragma once

#include <string>
#include <vector>

namespace sendolin::html {

// One line of the text before wrapping.
struct TextLine {
    std::string text;
    // A paragraph that may be broken; table rows and preformatted text may not.
    bool wraps = true;
    // The depth of quotation (">" marks, RFC 3676, section 4.5).
    int quoteDepth = 0;
};

struct FlowedText {
    std::vector<std::string> lines;
    // Whether a line was broken: only then is the text sent as format=flowed.
    bool flowed = false;
};

// A line is broken after the last blank that keeps it, with the blank, at
// 76 characters; a word longer than that stays whole on a line of its own.
// When the text is flowed, lines that begin with a blank, "From " or ">"
// get one blank in front (space-stuffing, RFC 3676, section 4.4).
FlowedText WrapFlowed(const std::vector<TextLine>& lines);

} // namespace sendolin::html
