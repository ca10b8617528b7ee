// Host and mail domain names compared as the domain tree orders them.
#pragma once

#include <string_view>

namespace sendolin::platform {

// Whether a host or mail domain is the domain itself or lies below it
// ("mail.gmx.net" in "gmx.net", not "notgmx.net"), without regard to case.
bool IsInDomain(std::string_view name, std::string_view domain);

} // namespace sendolin::platform
