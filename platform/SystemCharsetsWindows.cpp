#include "platform/SystemCharsets.h"

#include "platform/Text.h"
#include "platform/WideText.h"

#include <windows.h>

namespace sendolin::platform {

namespace {

// The Windows code page of a charset name (the names the mail code and
// iconv use), or 0.
UINT CodePageOf(std::string_view charset)
{
    static constexpr struct {
        std::string_view name;
        UINT codePage;
    } kCodePages[] = {
        {"UTF-8", CP_UTF8},     {"ISO-8859-1", 28591}, {"LATIN1", 28591},      {"ISO-8859-15", 28605},
        {"WINDOWS-1252", 1252}, {"CP1252", 1252},      {"ISO-2022-JP", 50220}, {"CP932", 932},
        {"SHIFT_JIS", 932},     {"GB2312", 936},       {"CP936", 936},         {"GBK", 936},
        {"BIG5", 950},          {"CP950", 950},        {"EUC-KR", 949},        {"CP949", 949},
        {"KOI8-R", 20866},      {"ISO-8859-2", 28592}, {"ISO-8859-5", 28595},  {"ISO-8859-7", 28597},
    };
    for (const auto& entry : kCodePages)
        if (SameText(charset, entry.name))
            return entry.codePage;
    return 0;
}

// GB2312 and EUC-KR are the 94×94 tables of their standards in EUC form;
// Windows writes them with the code pages of their supersets (936 GBK, 949
// UHC), whose extra characters use bytes outside that form. The highest lead
// byte of each table.
unsigned char EucLeadLimit(std::string_view charset)
{
    if (SameText(charset, "GB2312"))
        return 0xF7;
    if (SameText(charset, "EUC-KR"))
        return 0xFE;
    return 0;
}

bool IsEucText(std::string_view bytes, unsigned char leadLimit)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80)
            continue;
        if (lead < 0xA1 || lead > leadLimit || i + 1 == bytes.size())
            return false;
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        if (trail < 0xA1 || trail > 0xFE)
            return false;
    }
    return true;
}

std::wstring ToWide(std::string_view bytes, UINT codePage)
{
    if (bytes.empty())
        return {};
    const int length = ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    return wide;
}

} // namespace

std::optional<std::string> SystemConvertFromUtf8(std::string_view utf8, std::string_view charset)
{
    const UINT codePage = CodePageOf(charset);
    if (codePage == 0 || !::IsValidCodePage(codePage))
        return std::nullopt;
    if (utf8.empty())
        return std::string();
    const std::wstring wide = Widen(utf8);
    // No best fit (ä for a), and for the code pages that take neither flag
    // nor default character (ISO-2022-JP, UTF-8) the way back tells
    // whether the text came through exactly.
    const DWORD flags = codePage == 50220 || codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int length = ::WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                             nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    std::string converted(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), converted.data(), length,
                          nullptr, nullptr);
    if (ToWide(converted, codePage) != wide)
        return std::nullopt;
    if (const unsigned char leadLimit = EucLeadLimit(charset); leadLimit != 0 && !IsEucText(converted, leadLimit))
        return std::nullopt;
    return converted;
}

std::string DoubleByteToUtf8(std::string_view input, int codePage)
{
    if (codePage != 932 && codePage != 936 && codePage != 949 && codePage != 950)
        return std::string(input);
    // The system puts its default character for a sequence the code page
    // cannot take, and a character of the private use area for a byte its
    // table leaves open; either reads as "?".
    std::wstring wide = ToWide(input, static_cast<UINT>(codePage));
    for (wchar_t& c : wide)
        if (c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF))
            c = L'?';
    return Narrow(wide);
}

} // namespace sendolin::platform
