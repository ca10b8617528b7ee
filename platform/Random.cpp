#include "platform/Random.h"

#include "platform/Error.h"

#include <cerrno>
#include <string_view>

#include <sys/random.h>

namespace sendolin::platform {

namespace {

constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
// Bytes from this value on are drawn again, so that every character of the
// alphabet is equally likely (252 is the largest multiple of 36 below 256).
constexpr unsigned kUnbiasedLimit = 256 - 256 % kAlphabet.size();

void FillRandom(unsigned char* buffer, std::size_t count)
{
    while (count > 0) {
        const ssize_t got = ::getrandom(buffer, count, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Error("Der Zufallsgenerator des Systems liefert keine Daten.");
        }
        buffer += got;
        count -= static_cast<std::size_t>(got);
    }
}

} // namespace

std::string RandomToken(std::size_t length)
{
    std::string token;
    token.reserve(length);
    unsigned char bytes[64];
    while (token.size() < length) {
        FillRandom(bytes, sizeof bytes);
        for (const unsigned char byte : bytes) {
            if (byte < kUnbiasedLimit && token.size() < length)
                token += kAlphabet[byte % kAlphabet.size()];
        }
    }
    return token;
}

} // namespace sendolin::platform
