#include "platform/RegionalFormats.h"

#include <ctime>
#include <langinfo.h>

namespace sendolin::platform {

namespace {

std::string Format(const DateTime& value, std::string format)
{
    std::tm tm{};
    tm.tm_year = value.Year - 1900;
    tm.tm_mon = value.Month - 1;
    tm.tm_mday = value.Day;
    tm.tm_hour = value.Hour;
    tm.tm_min = value.Minute;
    tm.tm_sec = value.Second;
    tm.tm_wday = DayOfWeek(value);
    char text[128];
    const size_t length = std::strftime(text, sizeof text, format.c_str(), &tm);
    // The C library writes in the locale's character set (UTF-8 here).
    return std::string(text, length);
}

} // namespace

std::string ShortDate(const DateTime& date)
{
    std::string format = nl_langinfo(D_FMT);
    // A two-digit year says too little in a log that is kept for years.
    for (size_t at = format.find("%y"); at != std::string::npos; at = format.find("%y", at))
        format.replace(at, 2, "%Y");
    return Format(date, format);
}

std::string LongTime(const DateTime& time)
{
    return Format(time, nl_langinfo(T_FMT));
}

std::string ShortDateLongTime(const DateTime& dateTime)
{
    return ShortDate(dateTime) + " " + LongTime(dateTime);
}

} // namespace sendolin::platform
