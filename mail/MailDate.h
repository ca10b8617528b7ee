// The date text of the "Date" header field (RFC 822 section 5) with the local
// offset from UTC.
#pragma once

#include "platform/Clock.h"

#include <string>

namespace sendolin {

// "Tue, 5 Mar 2002 14:03:09 +0100": the offset is the one in force now, also
// for another date.
std::string FormatMailDate(const platform::DateTime& localTime);

// Offset of local time from UTC in minutes, positive east of UTC. Raises
// Error when the system cannot report it.
int LocalUtcOffset();

// A sign and four digits, hours then minutes: "+0530", "-0330", "+0000".
std::string FormatUtcOffset(int offsetMinutes);

} // namespace sendolin
