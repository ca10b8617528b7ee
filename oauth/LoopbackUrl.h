// The one kind of plain-http address the sign-in takes: one of this computer.
// A browser reads an address by the WHATWG URL rules, libcurl by RFC 3986,
// and the two part ways on "\", on user names, on percent signs in the host,
// on tabs and blanks; an address that either could read as another host is
// no address of this computer.
#pragma once

#include <string_view>

namespace sendolin::oauth {

// True for "http://" (scheme in any case) followed by 127.0.0.1, [::1] or
// localhost (any case), an optional port of 1 to 5 digits, and then nothing,
// or a path, query or fragment after "/", "?" or "#"; with no "\", no byte
// below 0x21 and no DEL anywhere. Everything else is false, also where a
// browser would still come to this computer (127.1, %31, a user name).
bool IsLoopbackHttpUrl(std::string_view url);

} // namespace sendolin::oauth
