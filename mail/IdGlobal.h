// Small text and file helpers shared by the mail and transport layers.
#pragma once

#include <string>
#include <string_view>

namespace sendolin {

// Position (from 1) of the first occurrence of needle in text, 0 when absent
// or when needle is empty. On a double-byte code page a match is reported
// only where a character starts, never on the second byte of one.
size_t FindSubstring(std::string_view needle, std::string_view text);

// The part of text before the first delimiter; text keeps what follows the
// delimiter. Without a delimiter the whole text is returned and text emptied.
std::string CutToken(std::string& text, std::string_view delimiter);

// Texts without their leading and/or trailing bytes of code 32 or below.
std::string_view Trim(std::string_view text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);

// ASCII letters a-z turned into A-Z; every other byte unchanged.
std::string UpperCase(std::string_view text);

// Equality without regard to the case of the ASCII letters.
bool SameText(std::string_view a, std::string_view b);

constexpr long long Min(long long a, long long b)
{
    return a < b ? a : b;
}

// Full path of a new, empty, uniquely named file in the temporary folder,
// whose name begins with "Sendolin". Raises EFCreateError when the system
// cannot create it.
std::string NewTempFileName();

} // namespace sendolin
