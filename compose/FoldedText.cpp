#include "compose/FoldedText.h"

namespace sendolin {

namespace {

// UTF-8 of U+00C0 to U+00DE: the lead byte 0xC3, then 0x80 to 0x9E; the
// small letter is 0x20 further on. 0x97 is the multiplication sign.
constexpr unsigned char kLatin1Lead = 0xC3;
constexpr unsigned char kFirstCapital = 0x80;
constexpr unsigned char kLastCapital = 0x9E;
constexpr unsigned char kMultiplicationSign = 0x97;

} // namespace

std::string FoldCase(std::string_view text)
{
    std::string folded(text);
    for (size_t i = 0; i < folded.size(); ++i) {
        auto c = static_cast<unsigned char>(folded[i]);
        if (c >= 'A' && c <= 'Z') {
            folded[i] = static_cast<char>(c + 0x20);
        } else if (c == kLatin1Lead && i + 1 < folded.size()) {
            const auto next = static_cast<unsigned char>(folded[i + 1]);
            if (next >= kFirstCapital && next <= kLastCapital && next != kMultiplicationSign)
                folded[i + 1] = static_cast<char>(next + 0x20);
            ++i;
        }
    }
    return folded;
}

} // namespace sendolin
