#include "platform/Clock.h"

namespace sendolin::platform {

int DayOfWeek(const DateTime& date)
{
    // Sakamoto's method for the proleptic Gregorian calendar.
    static constexpr int kMonthOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int year = date.Year;
    if (date.Month < 3)
        --year;
    const int day = year + year / 4 - year / 100 + year / 400 + kMonthOffset[(date.Month + 11) % 12] + date.Day;
    return ((day % 7) + 7) % 7;
}

} // namespace sendolin::platform
