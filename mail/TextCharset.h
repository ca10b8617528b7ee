// The charset a text goes on the wire in: the narrowest one that holds every
// character of it. Used for each encoded header text and each text part.
#pragma once

#include <string>
#include <string_view>

namespace sendolin {

// A text in the bytes of its wire charset.
struct CharsetText {
    std::string Charset;  // the MIME name: "ISO-8859-1", "ISO-2022-JP", "UTF-8", ...
    std::string Bytes;
};

// For a UTF-8 text: under a Japanese, Chinese or Korean locale the locale's
// mail charset (ISO-2022-JP, GB2312, Big5, EUC-KR) when it holds the text;
// otherwise ISO-8859-1 when it holds the text; otherwise UTF-8. Plain ASCII
// text is held by every one of them and comes back unchanged.
CharsetText ToNarrowestCharset(std::string_view utf8);

// A part of such a text (one line of a body) in the charset chosen for the
// whole; empty when the charset does not hold it.
std::string ToCharset(std::string_view utf8, std::string_view charset);

} // namespace sendolin
