// UTF-8 inside, UTF-16 at the Windows system boundary: the conversions
// every Windows half of platform/ and of the transports uses.
#pragma once

#include <string>
#include <string_view>

namespace sendolin::platform {

// Invalid UTF-8 becomes U+FFFD, as the system converts it.
std::wstring Widen(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);

// The system's message for a Win32 error number, as UTF-8 without the line
// end.
std::string SystemMessage(unsigned long error);

} // namespace sendolin::platform
