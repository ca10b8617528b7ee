#include "coders/ThreeToFourCoder.h"

#include <algorithm>
#include <cstring>

namespace sendolin {

ThreeToFourCoder::ThreeToFourCoder(const char (&table)[65])
{
    std::copy_n(table, table_.size(), table_.begin());
    for (std::size_t value = 0; value != pairs_.size(); ++value)
        pairs_[value] = {table[value >> 6], table[value & 0x3F]};
}

void ThreeToFourCoder::EncodeGroup(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, char* out) const noexcept
{
    const char* table = table_.data();
    out[0] = table[b1 >> 2];
    out[1] = table[((b1 & 0x03) << 4) | (b2 >> 4)];
    out[2] = table[((b2 & 0x0F) << 2) | (b3 >> 6)];
    out[3] = table[b3 & 0x3F];
}

void ThreeToFourCoder::EncodeWholeGroups(const char* in, std::size_t groups, char* out) const noexcept
{
    // The hot loop of every attachment: each group is a 24-bit word coded as
    // two 12-bit halves, and the coded text never overlaps the input, which
    // lets the compiler keep loads and stores apart.
    const auto* __restrict bytes = reinterpret_cast<const unsigned char*>(in);
    char* __restrict coded = out;
    const std::array<char, 2>* pairs = pairs_.data();
    for (std::size_t i = 0; i != groups; ++i, bytes += 3, coded += 4) {
        const std::uint32_t word = (std::uint32_t{bytes[0]} << 16) | (std::uint32_t{bytes[1]} << 8) | bytes[2];
        std::memcpy(coded, pairs[word >> 12].data(), 2);
        std::memcpy(coded + 2, pairs[word & 0xFFF].data(), 2);
    }
}

void ThreeToFourCoder::EncodeFinalGroups(std::string_view bytes, char* out) const noexcept
{
    const std::size_t wholeGroups = bytes.size() / 3;
    const std::size_t rest = bytes.size() % 3;
    EncodeWholeGroups(bytes.data(), wholeGroups, out);
    if (rest != 0) {
        const auto* tail = reinterpret_cast<const unsigned char*>(bytes.data() + 3 * wholeGroups);
        EncodeGroup(tail[0], rest == 2 ? tail[1] : 0, 0, out + 4 * wholeGroups);
    }
}

} // namespace sendolin
