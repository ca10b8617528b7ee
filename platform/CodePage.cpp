#include "platform/CodePage.h"

#include "platform/Locale.h"

#include <array>
#include <cerrno>
#include <iconv.h>

namespace sendolin::platform {

namespace {

// Code page 1252 from 0x80 to 0x9F. The five unassigned bytes map to the C1
// controls of the same value so that every byte string survives a round trip.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t Cp1252ToUnicode(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : byte;
}

int UnicodeToCp1252(char32_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<int>(ch);
    for (size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == ch)
            return static_cast<int>(0x80 + i);
    return -1;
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

// Decodes one UTF-8 character at pos and advances pos; returns -1 for an
// invalid sequence (pos then moves by one byte).
long DecodeUtf8(std::string_view text, size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    int length = 0;
    char32_t ch = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, ch = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, ch = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, ch = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return -1;
    }
    if (pos + length > text.size()) {
        ++pos;
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return -1;
        }
        ch = (ch << 6) | (next & 0x3F);
    }
    if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        ++pos;
        return -1;
    }
    pos += length;
    return static_cast<long>(ch);
}

bool IsValidUtf8(std::string_view text)
{
    for (size_t pos = 0; pos < text.size();)
        if (DecodeUtf8(text, pos) < 0)
            return false;
    return true;
}

const char* IconvName(int codePage)
{
    switch (codePage) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    default: return nullptr;
    }
}

// Converts with iconv; an input sequence it cannot take is replaced by "?"
// and skipped (one byte of ANSI input, one character of UTF-8 input).
std::string ConvertWithIconv(std::string_view input, const char* from, const char* to, bool inputIsUtf8)
{
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(input);
    std::string out;
    out.reserve(input.size() * 2);
    char buffer[1024];
    size_t pos = 0;
    while (pos < input.size()) {
        char* in = const_cast<char*>(input.data() + pos);
        size_t inLeft = input.size() - pos;
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        pos = input.size() - inLeft;
        if (result == static_cast<size_t>(-1) && error != E2BIG) {
            out += '?';
            if (inputIsUtf8)
                DecodeUtf8(input, pos);
            else
                ++pos;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    iconv_close(cd);
    return out;
}

} // namespace

int AnsiCodePage()
{
    switch (UserLocaleLanguage()) {
    case LocaleLanguage::Japanese: return 932;
    case LocaleLanguage::SimplifiedChinese: return 936;
    case LocaleLanguage::TraditionalChinese: return 950;
    case LocaleLanguage::Korean: return 949;
    case LocaleLanguage::Other: break;
    }
    return 1252;
}

bool IsDoubleByteCodePage()
{
    return AnsiCodePage() != 1252;
}

bool IsLeadByte(unsigned char byte)
{
    switch (AnsiCodePage()) {
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
    }
}

std::string AnsiToUtf8(std::string_view ansi)
{
    if (const char* name = IconvName(AnsiCodePage()))
        return ConvertWithIconv(ansi, name, "UTF-8", false);
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 2);
    for (const char byte : ansi)
        AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(byte)));
    return out;
}

std::string AnsiFromUtf8(std::string_view utf8)
{
    if (const char* name = IconvName(AnsiCodePage()))
        return ConvertWithIconv(utf8, "UTF-8", name, true);
    std::string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const long ch = DecodeUtf8(utf8, pos);
        const int byte = ch < 0 ? -1 : UnicodeToCp1252(static_cast<char32_t>(ch));
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

std::string UserTextToAnsi(std::string_view bytes)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const bool hasMark = bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (hasMark)
        bytes.remove_prefix(kByteOrderMark.size());
    if (hasMark || IsValidUtf8(bytes))
        return AnsiFromUtf8(bytes);
    return std::string(bytes);
}

} // namespace sendolin::platform
