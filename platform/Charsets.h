// UTF-8, the program's text inside, and the charsets text is written in or
// read from: lossless conversion from UTF-8 to a named charset, and the
// reading of files that are not UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sendolin::platform {

// RFC 3629: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The number of bytes at the start of text that are ASCII (below 0x80).
size_t AsciiPrefixLength(std::string_view text);

// The number of bytes of the UTF-8 character that starts at pos: 1 for an
// ASCII byte and for a byte that starts no valid sequence.
size_t Utf8CharacterLength(std::string_view text, size_t pos);

// The code points of a UTF-8 text; an invalid byte gives U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t codePoint);

// The text in the named charset (an iconv name), or nothing when one of its
// characters has no counterpart there or the text is not valid UTF-8.
std::optional<std::string> ConvertFromUtf8(std::string_view utf8, std::string_view charset);

// The text in ISO-8859-1, or nothing when it holds a character above U+00FF
// or is not valid UTF-8; the same bytes as ConvertFromUtf8(utf8, "ISO-8859-1").
std::optional<std::string> Utf8ToLatin1(std::string_view utf8);
// The size of Utf8ToLatin1(utf8), found without converting: one octet a
// character; nothing where Utf8ToLatin1 gives nothing.
std::optional<size_t> Latin1Length(std::string_view utf8);

// Code page 1252, the code page of Western Windows systems. Its five
// unassigned bytes become the C1 controls of the same value, so that every
// byte string is read as some text.
std::string Cp1252ToUtf8(std::string_view bytes);

// The inverse: the bytes of a text made only of code page 1252 characters
// (the five C1 controls above included), or nothing.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

} // namespace sendolin::platform
