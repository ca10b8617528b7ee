#include "platform/RegionalFormats.h"

#include "platform/WideText.h"

#include <windows.h>

namespace sendolin::platform {

namespace {

SYSTEMTIME SystemTime(const DateTime& value)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(value.Year);
    time.wMonth = static_cast<WORD>(value.Month);
    time.wDay = static_cast<WORD>(value.Day);
    time.wDayOfWeek = static_cast<WORD>(DayOfWeek(value));
    time.wHour = static_cast<WORD>(value.Hour);
    time.wMinute = static_cast<WORD>(value.Minute);
    time.wSecond = static_cast<WORD>(value.Second);
    return time;
}

// The user's picture of a format (LOCALE_SSHORTDATE, LOCALE_STIMEFORMAT).
std::wstring Picture(LCTYPE type)
{
    wchar_t picture[128] = {};
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, picture, 128);
    return std::wstring(picture, length > 0 ? static_cast<size_t>(length) - 1 : 0);
}

} // namespace

std::string ShortDate(const DateTime& date)
{
    // A two-digit year says too little in a log that is kept for years.
    std::wstring picture = Picture(LOCALE_SSHORTDATE);
    const size_t year = picture.find(L'y');
    if (year != std::wstring::npos) {
        const size_t end = picture.find_first_not_of(L'y', year);
        picture.replace(year, (end == std::wstring::npos ? picture.size() : end) - year, L"yyyy");
    }
    const SYSTEMTIME time = SystemTime(date);
    wchar_t text[128] = {};
    const int length = ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, picture.c_str(), text, 128, nullptr);
    return Narrow(std::wstring_view(text, length > 0 ? static_cast<size_t>(length) - 1 : 0));
}

std::string LongTime(const DateTime& time)
{
    const SYSTEMTIME value = SystemTime(time);
    wchar_t text[128] = {};
    const int length = ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &value, nullptr, text, 128);
    return Narrow(std::wstring_view(text, length > 0 ? static_cast<size_t>(length) - 1 : 0));
}

std::string ShortDateLongTime(const DateTime& dateTime)
{
    return ShortDate(dateTime) + " " + LongTime(dateTime);
}

} // namespace sendolin::platform
