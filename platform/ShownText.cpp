#include "platform/ShownText.h"

#include "platform/Charsets.h"

#include <algorithm>

namespace sendolin::platform {

namespace {

constexpr std::string_view kEllipsis = "…";

// Marks that turn the reading direction or break a line (Unicode Bidi
// Algorithm, UAX #9): shown, they would reorder the text around them.
bool IsDirectionOrLineMark(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string Escaped(const char* prefix, unsigned value, int digits)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escape(prefix);
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        escape += kHex[(value >> shift) & 0xF];
    return escape;
}

// The shown form of the character at pos, and its length in the text.
std::string ShownCharacter(std::string_view text, size_t pos, size_t& length)
{
    const auto byte = static_cast<unsigned char>(text[pos]);
    length = Utf8CharacterLength(text, pos);
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && length == 1)) {
        length = 1;
        return Escaped("\\x", byte, 2);
    }
    if (length == 1)
        return std::string(1, text[pos]);
    const char32_t c = DecodeUtf8(text.substr(pos, length)).front();
    if ((c >= 0x80 && c <= 0x9F) || IsDirectionOrLineMark(c))
        return c <= 0xFF ? Escaped("\\x", static_cast<unsigned>(c), 2) : Escaped("\\u", static_cast<unsigned>(c), 4);
    return std::string(text.substr(pos, length));
}

} // namespace

std::string ShownText(std::string_view text, size_t maxLength)
{
    std::string shown;
    shown.reserve(std::min(text.size(), maxLength) + kEllipsis.size());
    size_t length = 0;
    for (size_t pos = 0; pos < text.size(); pos += length) {
        const std::string piece = ShownCharacter(text, pos, length);
        if (shown.size() + piece.size() > maxLength) {
            shown += kEllipsis;
            break;
        }
        shown += piece;
    }
    return shown;
}

std::string PrintableText(std::string_view message)
{
    std::string printable;
    printable.reserve(message.size());
    size_t length = 0;
    for (size_t pos = 0; pos < message.size(); pos += length) {
        // CR LF is a line end too (the socket errors hold one); a lone CR,
        // which would let a line overwrite itself, is escaped.
        if (message[pos] == '\n' || message.substr(pos, 2) == "\r\n") {
            length = message[pos] == '\n' ? 1 : 2;
            printable += '\n';
        } else {
            printable += ShownCharacter(message, pos, length);
        }
    }
    return printable;
}

} // namespace sendolin::platform
