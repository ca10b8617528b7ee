#include "smtp/DsnRequest.h"

namespace sendolin {

std::string XText(const std::string& text)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string coded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < '!' || byte > '~' || c == '+' || c == '=') {
            coded += '+';
            coded += kHex[byte >> 4];
            coded += kHex[byte & 0x0F];
        } else {
            coded += c;
        }
    }
    return coded;
}

} // namespace sendolin
