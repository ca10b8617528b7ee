// The system's charset converters behind platform/Charsets.h and
// platform/CodePage.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sendolin::platform {

// Valid UTF-8 in the charset (a name such as "ISO-2022-JP", "CP932",
// "EUC-KR"), or nothing when the charset is unknown or cannot hold every
// character exactly.
std::optional<std::string> SystemConvertFromUtf8(std::string_view utf8, std::string_view charset);

// Text in a double-byte ANSI code page (932, 936, 949, 950) as UTF-8; a
// byte sequence the code page cannot take becomes "?". Other code pages
// leave the bytes as they are.
std::string DoubleByteToUtf8(std::string_view input, int codePage);

} // namespace sendolin::platform
