#include "platform/Clock.h"

#include <ctime>

namespace sendolin::platform {

DateTime NowLocal()
{
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::optional<int> CurrentUtcOffsetMinutes()
{
    // tm_gmtoff already holds the daylight-saving bias when daylight time is
    // in force, so the offset in force now needs no further rule.
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
        return std::nullopt;
    return static_cast<int>(local.tm_gmtoff / 60);
}

} // namespace sendolin::platform
