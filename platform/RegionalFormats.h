// Dates and times in the user's regional formats (LC_TIME), as the send log
// and the status texts show them. The caller makes the user's locale the
// program's (setlocale) at start.
#pragma once

#include "platform/Clock.h"

#include <string>

namespace sendolin::platform {

// The locale's date format with a four-digit year, e.g. 24.12.2012 under
// German settings.
std::string ShortDate(const DateTime& date);

// The locale's time format, e.g. 14:05:09.
std::string LongTime(const DateTime& time);

// Short date, a blank, long time.
std::string ShortDateLongTime(const DateTime& dateTime);

} // namespace sendolin::platform
