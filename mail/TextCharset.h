// The charset a text goes on the wire in: the narrowest one that holds every
// character of it. Used for each encoded header text and each text part.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

// A text in the bytes of its wire charset.
struct CharsetText {
    std::string Charset; // the MIME name: "ISO-8859-1", "ISO-2022-JP", "UTF-8", ...
    std::string Bytes;
};

// For a UTF-8 text: under a Japanese, Chinese or Korean locale the locale's
// mail charset (ISO-2022-JP, GB2312, Big5, EUC-KR) when it holds the text;
// otherwise ISO-8859-1 when it holds the text; otherwise UTF-8. Plain ASCII
// text is held by every one of them and comes back unchanged.
CharsetText ToNarrowestCharset(std::string_view utf8);

// The text in one of the charsets ToNarrowestCharset chooses from (by its
// MIME name), converted without loss; nothing when the charset lacks one of
// its characters.
std::optional<std::string> ConvertToCharset(std::string_view utf8, std::string_view charset);

// For the lines of one text (a body): the charset chosen for the whole of it
// as above, in which each line is then converted on its own, and whether
// each piece of the lines between line breaks (CR LF, LF, CR) takes at most
// maxOctets octets in it. Where the charset tells a piece's length from its
// UTF-8 (ISO-8859-1: one octet a character; UTF-8: its bytes) nothing is
// converted; a locale's charset is converted to be measured.
struct CharsetFit {
    std::string Charset;
    bool Fits = true;
};
CharsetFit NarrowestCharsetFit(const std::vector<std::string>& lines, size_t maxOctets);

} // namespace sendolin
