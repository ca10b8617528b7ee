// Makes arbitrary bytes into message data of an SMTP DATA phase (RFC 5321,
// sections 2.3.8 and 4.5.2): a bare CR or LF becomes CR LF, so that nothing
// but CR LF ends a line, and a line that begins with "." gets one more, so
// that no line of the message can pass for the end-of-data line. Its state
// carries over from one piece of text to the next; a new message starts
// with a new filter.
#pragma once

#include <string>
#include <string_view>

namespace sendolin {

class DataLineFilter {
public:
    // The message data of text: text itself when it needs no change,
    // otherwise the changed text, kept in scratch.
    std::string_view Filter(std::string_view text, std::string& scratch);
    // Appends the message data of text to out.
    void Append(std::string_view text, std::string& out);

private:
    bool atLineStart_ = true;
    bool afterCR_ = false;
};

} // namespace sendolin
