#include "mail/TextCharset.h"

#include "mail/ShiftJisToIso2022Jp.h"
#include "mail/TextUtil.h"
#include "platform/Charsets.h"
#include "platform/Locale.h"

#include <optional>
#include <utility>

namespace sendolin {

namespace {

bool IsShiftJisLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The JIS row of a Shift_JIS double-byte character: a lead byte packs two
// rows, the trail bytes from 0x9F on belong to the even one.
int JisRow(unsigned char lead, unsigned char trail)
{
    const int rowPair = lead <= 0x9F ? lead - 0x81 : lead - 0xC1;
    return rowPair * 2 + 1 + (trail >= 0x9F ? 1 : 0);
}

// True when every double-byte character lies in the rows JIS X 0208 defines
// (1 to 8 and 16 to 84). The Windows code page adds rows of its own (NEC and
// IBM characters, the user-defined area) that ISO-2022-JP (RFC 1468) has no
// code for.
bool FitsJisX0208(std::string_view shiftJis)
{
    for (size_t i = 0; i < shiftJis.size(); ++i) {
        const auto lead = static_cast<unsigned char>(shiftJis[i]);
        if (!IsShiftJisLeadByte(lead))
            continue;
        if (++i == shiftJis.size())
            return false;
        const int row = JisRow(lead, static_cast<unsigned char>(shiftJis[i]));
        if (!(row >= 1 && row <= 8) && !(row >= 16 && row <= 84))
            return false;
    }
    return true;
}

// The iconv names of the mail charsets of Chinese and Korean.
constexpr std::pair<std::string_view, const char*> kDoubleByteCharsets[] = {
    {"GB2312", "GB2312"},
    {"Big5", "BIG5"},
    {"EUC-KR", "EUC-KR"},
};

// Japanese text goes out the way Japanese mail has always been written: the
// Windows code page's text converted to ISO-2022-JP, half-width katakana as
// their full-width forms.
std::optional<std::string> ToIso2022Jp(std::string_view utf8)
{
    const auto shiftJis = platform::ConvertFromUtf8(utf8, "CP932");
    if (!shiftJis || !FitsJisX0208(*shiftJis))
        return std::nullopt;
    return ShiftJisToIso2022Jp(*shiftJis);
}

std::optional<std::vector<std::string>> ConvertLines(const std::vector<std::string>& lines, std::string_view charset)
{
    std::vector<std::string> converted;
    converted.reserve(lines.size());
    for (const std::string& line : lines) {
        auto bytes = ConvertToCharset(line, charset);
        if (!bytes)
            return std::nullopt;
        converted.push_back(std::move(*bytes));
    }
    return converted;
}

// Whether every piece of the lines takes at most maxOctets octets, the
// octets of a piece counted by length.
template <class Length>
bool PiecesFit(const std::vector<std::string>& lines, size_t maxOctets, Length&& length)
{
    bool fits = true;
    for (const std::string& line : lines)
        ForEachLinePiece(line, [&](std::string_view piece) { fits = fits && length(piece) <= maxOctets; });
    return fits;
}

std::string_view LocaleCharset()
{
    switch (platform::UserLocaleLanguage()) {
    case platform::LocaleLanguage::Japanese: return "ISO-2022-JP";
    case platform::LocaleLanguage::SimplifiedChinese: return "GB2312";
    case platform::LocaleLanguage::TraditionalChinese: return "Big5";
    case platform::LocaleLanguage::Korean: return "EUC-KR";
    case platform::LocaleLanguage::Other: break;
    }
    return {};
}

} // namespace

std::optional<std::string> ConvertToCharset(std::string_view utf8, std::string_view charset)
{
    if (charset == "UTF-8")
        return std::string(utf8);
    if (charset == "ISO-2022-JP")
        return ToIso2022Jp(utf8);
    for (const auto& [mimeName, iconvName] : kDoubleByteCharsets)
        if (charset == mimeName)
            return platform::ConvertFromUtf8(utf8, iconvName);
    return platform::ConvertFromUtf8(utf8, charset);
}

CharsetText ToNarrowestCharset(std::string_view utf8)
{
    for (const std::string_view charset : {LocaleCharset(), std::string_view("ISO-8859-1")})
        if (!charset.empty())
            if (auto bytes = ConvertToCharset(utf8, charset))
                return {std::string(charset), std::move(*bytes)};
    return {"UTF-8", std::string(utf8)};
}

CharsetFit NarrowestCharsetFit(const std::vector<std::string>& lines, size_t maxOctets)
{
    const auto bytes = [](std::string_view piece) { return piece.size(); };
    const std::string_view locale = LocaleCharset();
    if (!locale.empty()) {
        if (auto converted = ConvertLines(lines, locale))
            return {std::string(locale), PiecesFit(*converted, maxOctets, bytes)};
    }
    // Latin-1 holds the text exactly when it holds every piece, since line
    // breaks are ASCII; the one pass that finds out counts the octets too.
    bool latin1 = true;
    bool fits = true;
    for (auto line = lines.begin(); latin1 && line != lines.end(); ++line) {
        ForEachLinePiece(*line, [&](std::string_view piece) {
            if (!latin1)
                return;
            const std::optional<size_t> octets = platform::Latin1Length(piece);
            latin1 = octets.has_value();
            fits = fits && (!latin1 || *octets <= maxOctets);
        });
    }
    if (latin1)
        return {"ISO-8859-1", fits};
    return {"UTF-8", PiecesFit(lines, maxOctets, bytes)};
}

} // namespace sendolin
