// The code page of the user's locale, in which files that are not UTF-8 are
// read (files written on Windows): Japanese 932 (Shift_JIS), simplified
// Chinese 936, other Chinese 950, Korean 949, every other language 1252.
#pragma once

#include <string>
#include <string_view>

namespace sendolin::platform {

int AnsiCodePage();

// Text in that code page as UTF-8; code page 1252 maps every byte, a byte
// sequence the double-byte code pages do not know becomes "?".
std::string AnsiToUtf8(std::string_view ansi);

// The text of a file the user hands in, as UTF-8: the file is taken as
// UTF-16 when it begins with a UTF-16 byte-order mark (either byte order, as
// Windows editors and PowerShell write it; a lone surrogate or a last odd
// byte becomes U+FFFD), as UTF-8 when it is valid UTF-8 (a byte-order mark
// is dropped), otherwise as text in the code page above. Valid UTF-8 without a byte-order mark is
// handed back itself, so that a text of megabytes is not copied.
std::string UserTextToUtf8(std::string bytes);

} // namespace sendolin::platform
