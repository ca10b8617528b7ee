#include "oauth/Encoding.h"

#include "oauth/HttpsModule.h"
#include "oauth/OAuthError.h"

#include <vector>

namespace sendolin::oauth {

std::string Base64Encode(std::string_view bytes)
{
    return Https().base64(bytes);
}

std::string Base64UrlEncode(std::string_view bytes)
{
    std::string encoded = Base64Encode(bytes);
    while (!encoded.empty() && encoded.back() == '=')
        encoded.pop_back();
    for (char& c : encoded) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return encoded;
}

std::string PercentEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string PercentDecode(std::string_view text)
{
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string RandomUrlSafeText(std::size_t bytes)
{
    std::vector<unsigned char> random(bytes);
    if (!Https().randomBytes(random.data(), random.size()))
        throw OAuthError("Der Zufallszahlengenerator des Systems liefert keine Zufallszahlen.");
    return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(random.data()), random.size()));
}

} // namespace sendolin::oauth
