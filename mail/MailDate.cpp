#include "mail/MailDate.h"

#include "platform/Error.h"

#include <cstdio>
#include <cstdlib>

namespace sendolin {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

std::string FormatMailDate(const platform::DateTime& t)
{
    const int month = t.Month >= 1 && t.Month <= 12 ? t.Month : 1;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d ", kWeekdays[platform::DayOfWeek(t)], t.Day,
                  kMonths[month - 1], t.Year, t.Hour, t.Minute, t.Second);
    return text + FormatUtcOffset(LocalUtcOffset());
}

int LocalUtcOffset()
{
    const auto offset = platform::CurrentUtcOffsetMinutes();
    if (!offset)
        throw Error("Einlesen der Zeitzonen-Informationen ist fehlgeschlagen.");
    return *offset;
}

std::string FormatUtcOffset(int offsetMinutes)
{
    const int magnitude = std::abs(offsetMinutes);
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d%02d", offsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

} // namespace sendolin
