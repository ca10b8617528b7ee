#include "platform/Clock.h"

#include <windows.h>

namespace sendolin::platform {

DateTime NowLocal()
{
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

std::optional<int> CurrentUtcOffsetMinutes()
{
    // The bias is UTC minus local time; the daylight bias is added while
    // daylight time is in force.
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    switch (::GetDynamicTimeZoneInformation(&zone)) {
    case TIME_ZONE_ID_UNKNOWN: return -static_cast<int>(zone.Bias);
    case TIME_ZONE_ID_STANDARD: return -static_cast<int>(zone.Bias + zone.StandardBias);
    case TIME_ZONE_ID_DAYLIGHT: return -static_cast<int>(zone.Bias + zone.DaylightBias);
    default: return std::nullopt;
    }
}

} // namespace sendolin::platform
