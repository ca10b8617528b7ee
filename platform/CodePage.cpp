#include "platform/CodePage.h"

#include "platform/Charsets.h"
#include "platform/Locale.h"

#include <cerrno>
#include <iconv.h>

namespace sendolin::platform {

namespace {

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

// Converts with iconv; a byte sequence it cannot take is replaced by "?" and
// skipped one byte at a time.
std::string DoubleByteToUtf8(std::string_view input, const char* from)
{
    const iconv_t cd = iconv_open("UTF-8", from);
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
            ++pos;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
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

std::string AnsiToUtf8(std::string_view ansi)
{
    if (const char* name = IconvName(AnsiCodePage()))
        return DoubleByteToUtf8(ansi, name);
    return Cp1252ToUtf8(ansi);
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string UserTextToUtf8(std::string bytes)
{
    if (bytes.starts_with(kByteOrderMark))
        bytes.erase(0, kByteOrderMark.size());
    if (IsValidUtf8(bytes))
        return bytes;
    return AnsiToUtf8(bytes);
}

} // namespace sendolin::platform
