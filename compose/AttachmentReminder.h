// Whether the text of a message mentions an attachment ("anbei die
// Rechnung"), so that a send without one can ask first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

namespace platform {
class IniContent;
}

// The words that mention an attachment unless Mail.ini lists others
// ([Optionen] AttachmentWords, separated by commas).
constexpr const char* kDefaultAttachmentWords = "Anhang, Anhänge, anbei, angehängt, beigefügt, Anlage";

constexpr const char* kAttachmentQuestion =
    "Sie erwähnen einen Anhang, aber es ist keine Datei angehängt. Trotzdem senden?";

class AttachmentReminder {
public:
    // words: separated by commas; blanks around them do not count.
    explicit AttachmentReminder(std::string_view words = kDefaultAttachmentWords);
    static AttachmentReminder Read(const platform::IniContent& ini);

    // True when a word of the body begins with one of the words, in any
    // letter case. Quoted lines (">") are another's text and the signature
    // (below "-- ") is the same in every message: neither counts.
    bool Mentions(std::string_view body) const;

private:
    bool LineMentions(std::string_view line) const;

    std::vector<std::string> words_; // in small letters
};

} // namespace sendolin
