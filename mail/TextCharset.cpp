#include "mail/TextCharset.h"

#include "mail/ShiftJisToIso2022Jp.h"
#include "platform/Charsets.h"
#include "platform/Locale.h"

#include <optional>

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

// Japanese text goes out the way Japanese mail has always been written: the
// Windows code page's text converted to ISO-2022-JP, half-width katakana as
// their full-width forms.
std::optional<CharsetText> InLocaleCharset(std::string_view utf8)
{
    const auto convert = [&](const char* mimeName, const char* iconvName) -> std::optional<CharsetText> {
        if (auto bytes = platform::ConvertFromUtf8(utf8, iconvName))
            return CharsetText{mimeName, std::move(*bytes)};
        return std::nullopt;
    };
    switch (platform::UserLocaleLanguage()) {
    case platform::LocaleLanguage::Japanese:
        if (const auto shiftJis = platform::ConvertFromUtf8(utf8, "CP932"); shiftJis && FitsJisX0208(*shiftJis))
            return CharsetText{"ISO-2022-JP", ShiftJisToIso2022Jp(*shiftJis)};
        return std::nullopt;
    case platform::LocaleLanguage::SimplifiedChinese: return convert("GB2312", "GB2312");
    case platform::LocaleLanguage::TraditionalChinese: return convert("Big5", "BIG5");
    case platform::LocaleLanguage::Korean: return convert("EUC-KR", "EUC-KR");
    case platform::LocaleLanguage::Other: break;
    }
    return std::nullopt;
}

} // namespace

CharsetText ToNarrowestCharset(std::string_view utf8)
{
    if (auto local = InLocaleCharset(utf8))
        return std::move(*local);
    if (auto latin1 = platform::ConvertFromUtf8(utf8, "ISO-8859-1"))
        return {"ISO-8859-1", std::move(*latin1)};
    return {"UTF-8", std::string(utf8)};
}

} // namespace sendolin
