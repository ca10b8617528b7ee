#include "platform/Random.h"

#include "platform/SystemRandom.h"

#include <string_view>

namespace sendolin::platform {

namespace {

constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
// Bytes from this value on are drawn again, so that every character of the
// alphabet is equally likely (252 is the largest multiple of 36 below 256).
constexpr unsigned kUnbiasedLimit = 256 - 256 % kAlphabet.size();

} // namespace

std::string RandomToken(std::size_t length)
{
    std::string token;
    token.reserve(length);
    unsigned char bytes[64];
    while (token.size() < length) {
        FillSystemRandom(bytes, sizeof bytes);
        for (const unsigned char byte : bytes) {
            if (byte < kUnbiasedLimit && token.size() < length)
                token += kAlphabet[byte % kAlphabet.size()];
        }
    }
    return token;
}

} // namespace sendolin::platform
