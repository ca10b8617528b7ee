#include "platform/CodePage.h"

#include "platform/Charsets.h"
#include "platform/Locale.h"
#include "platform/SystemCharsets.h"

namespace sendolin::platform {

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

std::string AnsiToUtf8(std::string_view ansi)
{
    const int codePage = AnsiCodePage();
    return codePage == 1252 ? Cp1252ToUtf8(ansi) : DoubleByteToUtf8(ansi, codePage);
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLittleEndianMark = "\xFF\xFE";
constexpr std::string_view kBigEndianMark = "\xFE\xFF";

namespace {

// UTF-16 after its byte-order mark (RFC 2781), as UTF-8.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    constexpr char32_t kReplacement = 0xFFFD;
    const auto unitAt = [&](size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char32_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    std::string out;
    out.reserve(bytes.size() / 2 * 3 / 2);
    size_t at = 0;
    for (; at + 1 < bytes.size(); at += 2) {
        const char32_t unit = unitAt(at);
        if (unit >= 0xD800 && unit < 0xDC00 && at + 3 < bytes.size()) {
            const char32_t low = unitAt(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? kReplacement : unit);
    }
    if (at < bytes.size())
        AppendUtf8(out, kReplacement);
    return out;
}

} // namespace

std::string UserTextToUtf8(std::string bytes)
{
    if (bytes.starts_with(kLittleEndianMark) || bytes.starts_with(kBigEndianMark))
        return Utf16ToUtf8(std::string_view(bytes).substr(2), bytes.starts_with(kBigEndianMark));
    if (bytes.starts_with(kByteOrderMark))
        bytes.erase(0, kByteOrderMark.size());
    if (IsValidUtf8(bytes))
        return bytes;
    return AnsiToUtf8(bytes);
}

} // namespace sendolin::platform
