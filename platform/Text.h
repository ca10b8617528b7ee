// Text primitives on byte strings: trimming, ASCII letter case.
#pragma once

#include <string>
#include <string_view>

namespace sendolin::platform {

// Texts without their leading and/or trailing bytes of code 32 or below.
std::string_view Trim(std::string_view text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);

// ASCII letters a-z turned into A-Z; every other byte unchanged.
std::string UpperCase(std::string_view text);

// Equality without regard to the case of the ASCII letters.
bool SameText(std::string_view a, std::string_view b);

} // namespace sendolin::platform
