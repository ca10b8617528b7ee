#include "mail/ShiftJisToIso2022Jp.h"

#include <cstdint>

namespace sendolin {

namespace {

constexpr std::string_view kEnterJisX0208 = "\x1B$B";
constexpr std::string_view kEnterAscii = "\x1B(B";
constexpr unsigned char kVoicedMark = 0xDE;
constexpr unsigned char kSemiVoicedMark = 0xDF;

// Full-width JIS X 0208 codes of the half-width katakana 0xA1 to 0xDF, in order.
constexpr uint16_t kFullWidthKatakana[] = {
    0x2123, 0x2156, 0x2157, 0x2122, 0x2126, 0x2572, 0x2521, 0x2523, // A1-A8 。「」、・ヲァィ
    0x2525, 0x2527, 0x2529, 0x2563, 0x2565, 0x2567, 0x2543, 0x213C, // A9-B0 ゥェォャュョッー
    0x2522, 0x2524, 0x2526, 0x2528, 0x252A, 0x252B, 0x252D, 0x252F, // B1-B8 アイウエオカキク
    0x2531, 0x2533, 0x2535, 0x2537, 0x2539, 0x253B, 0x253D, 0x253F, // B9-C0 ケコサシスセソタ
    0x2541, 0x2544, 0x2546, 0x2548, 0x254A, 0x254B, 0x254C, 0x254D, // C1-C8 チツテトナニヌネ
    0x254E, 0x254F, 0x2552, 0x2555, 0x2558, 0x255B, 0x255E, 0x255F, // C9-D0 ノハヒフヘホマミ
    0x2560, 0x2561, 0x2562, 0x2564, 0x2566, 0x2568, 0x2569, 0x256A, // D1-D8 ムメモヤユヨラリ
    0x256B, 0x256C, 0x256D, 0x256F, 0x2573, 0x212B, 0x212C,         // D9-DF ルレロワン゛゜
};

bool IsLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
}

bool IsTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

bool IsHalfWidthKatakana(unsigned char b)
{
    return b >= 0xA1 && b <= 0xDF;
}

bool IsUserDefinedLeadByte(unsigned char b)
{
    return b >= 0xF0 && b <= 0xFC;
}

// Shift_JIS packs two JIS rows into one lead byte; an odd row takes the trail
// bytes 0x40-0x9E, an even row 0x9F-0xFC (JIS X 0208 annex 1).
uint16_t ShiftJisToJis(unsigned char lead, unsigned char trail)
{
    const int rowPair = lead - (lead <= 0x9F ? 0x70 : 0xB0);
    const bool oddRow = trail < 0x9F;
    const int row = rowPair * 2 - (oddRow ? 1 : 0);
    int cell = 0;
    if (!oddRow)
        cell = trail - 0x7E;
    else
        cell = trail - (trail >= 0x80 ? 0x20 : 0x1F);
    return static_cast<uint16_t>(row << 8 | cell);
}

// Katakana that take the voiced sound mark: ウ, カ to ト, ハ to ホ. The
// voiced form follows its base character in JIS X 0208, except ヴ.
uint16_t VoicedForm(unsigned char b)
{
    if (b == 0xB3)
        return 0x2574;
    if ((b >= 0xB6 && b <= 0xC4) || (b >= 0xCA && b <= 0xCE))
        return static_cast<uint16_t>(kFullWidthKatakana[b - 0xA1] + 1);
    return 0;
}

// ハ to ホ with the semi-voiced mark: パ to ポ.
uint16_t SemiVoicedForm(unsigned char b)
{
    if (b >= 0xCA && b <= 0xCE)
        return static_cast<uint16_t>(kFullWidthKatakana[b - 0xA1] + 2);
    return 0;
}

class Converter {
public:
    explicit Converter(size_t sizeHint) { out_.reserve(sizeHint + sizeHint / 2 + 6); }

    void Ascii(char c)
    {
        if (doubleByte_) {
            out_ += kEnterAscii;
            doubleByte_ = false;
        }
        out_ += c;
    }

    void Jis(uint16_t code)
    {
        if (!doubleByte_) {
            out_ += kEnterJisX0208;
            doubleByte_ = true;
        }
        out_ += static_cast<char>(code >> 8);
        out_ += static_cast<char>(code & 0xFF);
    }

    std::string Finish()
    {
        if (doubleByte_)
            out_ += kEnterAscii;
        return std::move(out_);
    }

private:
    std::string out_;
    bool doubleByte_ = false;
};

} // namespace

std::string ShiftJisToIso2022Jp(std::string_view text)
{
    Converter out(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const bool hasNext = i + 1 < text.size();
        const auto next = hasNext ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (b < 0x80) {
            out.Ascii(static_cast<char>(b));
        } else if (IsLeadByte(b)) {
            if (hasNext && IsTrailByte(next))
                out.Jis(ShiftJisToJis(b, next));
            ++i;
        } else if (IsHalfWidthKatakana(b)) {
            uint16_t code = kFullWidthKatakana[b - 0xA1];
            if (next == kVoicedMark && VoicedForm(b) != 0) {
                code = VoicedForm(b);
                ++i;
            } else if (next == kSemiVoicedMark && SemiVoicedForm(b) != 0) {
                code = SemiVoicedForm(b);
                ++i;
            }
            out.Jis(code);
        } else if (IsUserDefinedLeadByte(b)) {
            ++i;
        }
        // 0x80, 0xA0 and 0xFD-0xFF have no counterpart and are dropped.
    }
    return out.Finish();
}

} // namespace sendolin
