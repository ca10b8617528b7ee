// The text of an HTML file as UTF-8, in the charset the file says it is in:
// a byte-order mark first, then a <meta> declaration within the first 1024
// bytes (where the HTML standard looks for it), else UTF-8, or the code page
// of the user's locale when the bytes are not UTF-8, as for text files.
#pragma once

#include <string>
#include <string_view>

namespace sendolin::html {

struct DecodedHtml {
    std::string text;
    // The file declared a charset other than UTF-8: the declaration in the
    // text no longer fits it.
    bool charsetConverted = false;
};

// Raises Error naming the file when it declares a charset that is neither
// UTF-8 nor one of the Western charsets the HTML standard reads as
// windows-1252 (ISO-8859-1, US-ASCII and their other names).
DecodedHtml DecodeHtml(std::string bytes, std::string_view fileName);

// Whether a charset name means UTF-8, the charset HTML is sent in.
bool IsUtf8Label(std::string_view label);

} // namespace sendolin::html
