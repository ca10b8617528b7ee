// Packing of three bytes into four characters of a 64-character coding table,
// the scheme of base64 (RFC 2045, section 6.8).
#pragma once

#include "coders/Coder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sendolin {

class ThreeToFourCoder : public Coder {
protected:
    // The table is a string literal of the 64 codes: the character at
    // position i is the code of the value i.
    explicit ThreeToFourCoder(const char (&table)[65]);

    // Writes the four characters of one group to out: the top six bits of b1;
    // the low two of b1 and the top four of b2; the low four of b2 and the
    // top two of b3; the low six of b3.
    void EncodeGroup(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, char* out) const noexcept;

    // Writes the 4 * groups characters of the first 3 * groups bytes of in.
    void EncodeWholeGroups(const char* in, std::size_t groups, char* out) const noexcept;

    // Writes the code of all bytes to out, 4 * ceil(n / 3) characters; a last
    // partial group is filled up with zero bytes.
    void EncodeFinalGroups(std::string_view bytes, char* out) const noexcept;

    static constexpr std::size_t CodedLength(std::size_t byteCount) { return 4 * ((byteCount + 2) / 3); }

private:
    std::array<char, 64> table_;
    // The two characters of every 12-bit value, made from the coding table,
    // so that a group takes two look-ups instead of four.
    std::array<std::array<char, 2>, 4096> pairs_{};
};

} // namespace sendolin
