#include "coders/Id3To4Coder.h"

namespace sendolin {

TId3To4Coder::TId3To4Coder() : TIdASCIICoder(64) {}

void TId3To4Coder::EncodeGroup(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, char* out) const noexcept
{
    const char* table = CodingTable().data();
    out[0] = table[b1 >> 2];
    out[1] = table[((b1 & 0x03) << 4) | (b2 >> 4)];
    out[2] = table[((b2 & 0x0F) << 2) | (b3 >> 6)];
    out[3] = table[b3 & 0x3F];
}

void TId3To4Coder::EncodeWholeGroups(const char* in, std::size_t groups, char* out) const noexcept
{
    // The hot loop of every attachment: one 24-bit word per group and four
    // table look-ups, with the table pointer held outside the loop.
    const char* table = CodingTable().data();
    const auto* bytes = reinterpret_cast<const unsigned char*>(in);
    for (std::size_t i = 0; i != groups; ++i, bytes += 3, out += 4) {
        const std::uint32_t word = (std::uint32_t{bytes[0]} << 16) | (std::uint32_t{bytes[1]} << 8) | bytes[2];
        out[0] = table[word >> 18];
        out[1] = table[(word >> 12) & 0x3F];
        out[2] = table[(word >> 6) & 0x3F];
        out[3] = table[word & 0x3F];
    }
}

void TId3To4Coder::EncodeFinalGroups(std::string_view bytes, std::string& out) const
{
    const std::size_t wholeGroups = bytes.size() / 3;
    const std::size_t rest = bytes.size() % 3;
    const std::size_t start = out.size();
    out.resize(start + 4 * (wholeGroups + (rest != 0 ? 1 : 0)));
    char* coded = out.data() + start;
    EncodeWholeGroups(bytes.data(), wholeGroups, coded);
    if (rest != 0) {
        const auto* tail = reinterpret_cast<const unsigned char*>(bytes.data() + 3 * wholeGroups);
        EncodeGroup(tail[0], rest == 2 ? tail[1] : 0, 0, coded + 4 * wholeGroups);
    }
}

} // namespace sendolin
