#include "platform/Charsets.h"

#include "platform/SystemCharsets.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace sendolin::platform {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr std::string_view kLatin1 = "ISO-8859-1";

// Code page 1252 from 0x80 to 0x9F; the unassigned bytes keep their value.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

unsigned char ByteAt(std::string_view text, size_t pos)
{
    return static_cast<unsigned char>(text[pos]);
}

// Decodes the character at pos; an invalid sequence gives nothing and a
// length of one byte.
std::optional<char32_t> DecodeAt(std::string_view text, size_t pos, size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    length = 1;
    if (lead < 0x80)
        return lead;
    size_t count = 0;
    char32_t ch = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0)
        count = 2, ch = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        count = 3, ch = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        count = 4, ch = lead & 0x07, minimum = 0x10000;
    else
        return std::nullopt;
    if (pos + count > text.size())
        return std::nullopt;
    for (size_t i = 1; i < count; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        ch = (ch << 6) | (next & 0x3F);
    }
    if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return std::nullopt;
    length = count;
    return ch;
}

// The scans below take eight bytes at a time as one word, and four words as
// a block: one test passes a block of ASCII. A byte is marked by its high
// bit, and the marks of a word are shifted up by eight bits onto the bytes
// after them, so a word's first byte is its lowest.
constexpr size_t kWordSize = sizeof(uint64_t);
constexpr size_t kBlockSize = 4 * kWordSize;
constexpr uint64_t kHighBits = 0x8080808080808080u;
constexpr uint64_t kEveryByte = 0x0101010101010101u;
static_assert(std::endian::native == std::endian::little);

uint64_t LoadWord(const char* bytes)
{
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The high bits of the block from `bytes` on, gathered in one word.
uint64_t BlockHighBits(const char* bytes)
{
    return (LoadWord(bytes) | LoadWord(bytes + kWordSize) | LoadWord(bytes + 2 * kWordSize) |
            LoadWord(bytes + 3 * kWordSize)) &
           kHighBits;
}

// Sets the high bit of each byte that is not zero, in a word without high
// bits; the other bits are left as they fall.
uint64_t NonZeroMarks(uint64_t word)
{
    return word + ~kHighBits;
}

// The bytes of a word from 0x80 on, each marked by its high bit.
struct HighBytes {
    uint64_t leads;         // 0xC0 and above
    uint64_t continuations; // 0x80 to 0xBF
};

HighBytes SortHighBytes(uint64_t word)
{
    const uint64_t high = word & kHighBits;
    const uint64_t leads = high & (word << 1);
    return {leads, high ^ leads};
}

// Nonzero unless each continuation byte of the word follows a lead and each
// lead, but one in the last byte, is followed by a continuation byte.
// pendingLead marks the first byte when the word before ended in a lead, and
// becomes the same for this word.
uint64_t UnpairedMarks(const HighBytes& high, uint64_t& pendingLead)
{
    const uint64_t unpaired = high.continuations ^ ((high.leads << 8) | pendingLead);
    pendingLead = high.leads >> 56;
    return unpaired;
}

// The text from pos on, a block at a time for as long as the blocks are
// plainly valid (ASCII and two-byte sequences only): where that ends, at the
// start of a character. Every word takes the same steps wherever its umlauts
// stand, so text with an umlaut every few words costs no mispredicted branch.
size_t TwoByteTextEnd(std::string_view text, size_t pos)
{
    uint64_t pendingLead = 0;
    for (; pos + kBlockSize <= text.size(); pos += kBlockSize) {
        if ((BlockHighBits(text.data() + pos) | pendingLead) == 0)
            continue;
        uint64_t pending = pendingLead;
        uint64_t wrong = 0;
        for (size_t at = pos; at < pos + kBlockSize; at += kWordSize) {
            const uint64_t word = LoadWord(text.data() + at);
            const HighBytes high = SortHighBytes(word);
            // Leads from 0xC2 to 0xDF: bit 5 clear, and one of bits 1 to 4 set.
            wrong |= high.leads & ((word << 2) | ~NonZeroMarks(word & (0x1E * kEveryByte)));
            wrong |= UnpairedMarks(high, pending);
        }
        if (wrong != 0)
            break;
        pendingLead = pending;
    }
    return pos - (pendingLead >> 7);
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    for (size_t pos = 0; pos < text.size();) {
        pos = TwoByteTextEnd(text, pos);
        // Longer characters, and whatever else ended the fast scan (the last
        // bytes, or a short text), one at a time for at least a block, and on
        // to the next ASCII byte, so that text of three-byte characters does
        // not try the blocks at each one.
        for (const size_t blockEnd = pos + kBlockSize;
             pos < text.size() && (pos < blockEnd || ByteAt(text, pos) >= 0x80);) {
            if (ByteAt(text, pos) < 0x80) {
                pos += AsciiPrefixLength(text.substr(pos));
                continue;
            }
            size_t length = 0;
            if (!DecodeAt(text, pos, length))
                return false;
            pos += length;
        }
    }
    return true;
}

size_t AsciiPrefixLength(std::string_view text)
{
    // Eight bytes at a time: mail text is mostly ASCII, and a word without
    // a high bit needs no look at its bytes one by one.
    size_t pos = 0;
    while (pos + kWordSize <= text.size() && (LoadWord(text.data() + pos) & kHighBits) == 0)
        pos += kWordSize;
    while (pos < text.size() && ByteAt(text, pos) < 0x80)
        ++pos;
    return pos;
}

size_t Utf8CharacterLength(std::string_view text, size_t pos)
{
    size_t length = 0;
    DecodeAt(text, pos, length);
    return length;
}

std::u32string DecodeUtf8(std::string_view text)
{
    std::u32string out;
    size_t length = 0;
    for (size_t pos = 0; pos < text.size(); pos += length)
        out += DecodeAt(text, pos, length).value_or(kReplacementCharacter);
    return out;
}

void AppendUtf8(std::string& out, char32_t ch)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

namespace {

// Valid UTF-8 of U+0000 to U+00FF is ASCII and the two-byte sequences led
// by 0xC2 and 0xC3, each followed by one continuation byte (0x80 to 0xBF);
// every other byte from 0x80 on is either invalid or starts a character that
// Latin-1 does not have. The lead and the byte after it are read as one
// number, the lead lowest.
bool IsLatin1Pair(const char* lead)
{
    uint16_t pair = 0;
    std::memcpy(&pair, lead, sizeof pair);
    return (pair & 0xC0FE) == 0x80C2;
}

char Latin1Octet(std::string_view utf8, size_t lead)
{
    return static_cast<char>(((ByteAt(utf8, lead) & 0x03) << 6) | (ByteAt(utf8, lead + 1) & 0x3F));
}

// One bit for each byte of the block from `bytes` on that is 0x80 or above,
// the first byte's lowest.
uint32_t HighByteBits(const char* bytes)
{
    uint32_t bits = 0;
    for (size_t i = 0; i < kBlockSize / kWordSize; ++i) {
        // The multiplication gathers the eight marks, moved to bit 0 of
        // their bytes, in the top byte.
        const uint64_t marks = (LoadWord(bytes + i * kWordSize) & kHighBits) >> 7;
        bits |= static_cast<uint32_t>((marks * 0x0102040810204080u) >> 56) << (i * kWordSize);
    }
    return bits;
}

// The number of Latin-1 octets of the text, or nothing at the first byte
// Latin-1 does not hold; with kWrite the octets are written to `to` as well,
// which has room for the size of the text. A two-byte sequence gives one
// octet and every other byte one, so the octet of the byte at pos goes to
// pos - pairs, with pairs the number of sequences before it.
template <bool kWrite>
std::optional<size_t> Latin1Octets(std::string_view utf8, char* to)
{
    size_t pos = 0;
    size_t pairs = 0;
    // A block at a time: written whole, and each sequence in it found by its
    // lead's bit. The rest of the block after a sequence moves down one place
    // with a copy that reaches a block beyond it, so this goes on while more
    // than two blocks are left.
    for (; pos + 2 * kBlockSize < utf8.size(); pos += kBlockSize) {
        if constexpr (kWrite)
            std::memcpy(to + pos - pairs, utf8.data() + pos, kBlockSize);
        if (BlockHighBits(utf8.data() + pos) == 0)
            continue;
        for (uint32_t high = HighByteBits(utf8.data() + pos); high != 0;) {
            const size_t lead = pos + static_cast<size_t>(std::countr_zero(high));
            if (!IsLatin1Pair(utf8.data() + lead))
                return std::nullopt;
            if constexpr (kWrite)
                to[lead - pairs] = Latin1Octet(utf8, lead);
            ++pairs;
            // A sequence begun in the block's last byte ends in the next
            // block, which then starts one byte later.
            if (lead == pos + kBlockSize - 1) {
                ++pos;
                break;
            }
            if constexpr (kWrite)
                std::memcpy(to + lead + 2 - pairs, utf8.data() + lead + 2, kBlockSize);
            high &= high - 1;
            high &= high - 1;
        }
    }
    // The last bytes, and short texts such as single lines: a word at a time
    // up to the next byte from 0x80 on.
    while (pos < utf8.size()) {
        if (pos + kWordSize <= utf8.size()) {
            const uint64_t word = LoadWord(utf8.data() + pos);
            if constexpr (kWrite)
                std::memcpy(to + pos - pairs, &word, sizeof word);
            const size_t ascii = static_cast<size_t>(std::countr_zero(word & kHighBits)) / 8;
            pos += ascii;
            if (ascii == kWordSize)
                continue;
        }
        const unsigned char byte = ByteAt(utf8, pos);
        if (byte < 0x80) {
            if constexpr (kWrite)
                to[pos - pairs] = static_cast<char>(byte);
            ++pos;
            continue;
        }
        if (pos + 1 == utf8.size() || !IsLatin1Pair(utf8.data() + pos))
            return std::nullopt;
        if constexpr (kWrite)
            to[pos - pairs] = Latin1Octet(utf8, pos);
        ++pairs;
        pos += 2;
    }
    return pos - pairs;
}

} // namespace

std::optional<std::string> Utf8ToLatin1(std::string_view utf8)
{
    std::string out(utf8.size(), '\0');
    const std::optional<size_t> octets = Latin1Octets<true>(utf8, out.data());
    if (!octets)
        return std::nullopt;
    out.resize(*octets);
    return out;
}

std::optional<size_t> Latin1Length(std::string_view utf8)
{
    return Latin1Octets<false>(utf8, nullptr);
}

std::optional<std::string> ConvertFromUtf8(std::string_view utf8, std::string_view charset)
{
    // Latin-1 is the charset most mail text goes out in; its conversion is
    // simple enough to spare the system's converters.
    if (charset == kLatin1)
        return Utf8ToLatin1(utf8);
    // The system's converters stop at an invalid sequence as well, but some
    // of them let a lone surrogate or an overlong form through.
    if (!IsValidUtf8(utf8))
        return std::nullopt;
    return SystemConvertFromUtf8(utf8, charset);
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        AppendUtf8(out, byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : byte);
    }
    return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8)
{
    if (!IsValidUtf8(utf8))
        return std::nullopt;
    std::string out;
    out.reserve(utf8.size());
    for (const char32_t ch : DecodeUtf8(utf8)) {
        if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
            out += static_cast<char>(ch);
            continue;
        }
        const auto high = std::find(kCp1252High.begin(), kCp1252High.end(), ch);
        if (high == kCp1252High.end())
            return std::nullopt;
        out += static_cast<char>(0x80 + (high - kCp1252High.begin()));
    }
    return out;
}

} // namespace sendolin::platform
