// Whole numbers from text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sendolin::platform {

// A 32-bit whole number written in decimal with an optional sign, or in
// hexadecimal after "0x" or "0X"; empty for any other text.
std::optional<int> ParseInteger(std::string_view text);

// As ParseInteger, but raises ConvertError for a text that is not a whole number.
int StrToInt(std::string_view text);

} // namespace sendolin::platform
