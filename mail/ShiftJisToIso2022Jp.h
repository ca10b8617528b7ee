// Conversion of Japanese text from the Windows code page (Shift_JIS) to the
// 7-bit ISO-2022-JP of RFC 1468, the charset of Japanese mail.
#pragma once

#include <string>
#include <string_view>

namespace sendolin {

// Double-byte characters become JIS X 0208 codes between ESC "$B" and ESC "(B";
// half-width katakana become their full-width forms, a following voiced or
// semi-voiced sound mark merged in where such a form exists. Bytes with no
// JIS X 0208 counterpart (user-defined characters, stray lead or trail
// bytes) are dropped.
std::string ShiftJisToIso2022Jp(std::string_view text);

} // namespace sendolin
