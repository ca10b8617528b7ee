#include "platform/Convert.h"

#include "platform/PlatformErrors.h"

#include <charconv>
#include <cstdint>

namespace sendolin::platform {

std::optional<int> ParseInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    if (negative)
        value = -value;
    // Hexadecimal texts name the 32-bit pattern, so 0xFFFFFFFF reads as -1.
    if (base == 16 && !negative && value <= UINT32_MAX)
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

int StrToInt(std::string_view text)
{
    if (const auto value = ParseInteger(text))
        return *value;
    throw ConvertError(std::string(text));
}

} // namespace sendolin::platform
