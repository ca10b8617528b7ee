#include "app/Mtools.h"

namespace sendolin {

std::string ScramblePassword(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ SENDOLIN_SCRAMBLE_KEY);
    return result;
}

bool IsStorablePassword(std::string_view password)
{
    const std::string scrambled = ScramblePassword(password);
    for (const char c : scrambled)
        if (static_cast<unsigned char>(c) < 32)
            return false;
    return scrambled.empty() || (scrambled.front() != ' ' && scrambled.back() != ' ');
}

} // namespace sendolin
