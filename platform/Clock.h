// Local date and time, and the time-zone state behind the UTC offset.
#pragma once

#include <optional>

namespace sendolin::platform {

// A local calendar date and time of day. The default value (all zero) stands
// for "no date set".
struct DateTime {
    int Year = 0;
    int Month = 0; // 1..12
    int Day = 0;   // 1..31
    int Hour = 0;  // 0..23
    int Minute = 0;
    int Second = 0;

    bool IsZero() const { return *this == DateTime{}; }
    bool operator==(const DateTime&) const = default;
};

// 0 = Sunday .. 6 = Saturday.
int DayOfWeek(const DateTime& date);

DateTime NowLocal();

// The offset of local time from UTC in force now, in minutes, positive east
// of UTC; empty when the system cannot report its time-zone state.
std::optional<int> CurrentUtcOffsetMinutes();

} // namespace sendolin::platform
