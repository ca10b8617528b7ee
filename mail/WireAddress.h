// An e-mail address as it goes into the envelope and the header fields: the
// domain in the ASCII form of international domain names (IDNA A-labels,
// RFC 5890), the local part as it stands.
#pragma once

#include <string>
#include <string_view>

namespace sendolin {

// The address with a domain outside ASCII converted to A-labels ("xn--...",
// IDNA 2008 with the mapping of UTS #46, so "BÜCHER" is "bücher"); an ASCII
// domain and a domain literal ("[192.0.2.1]") stay as they are, and so does
// an address without "@". Raises Error naming the address when IDNA refuses
// the domain, and when the result is longer than the 254 octets that a path
// of RFC 5321 (section 4.5.3.1.3) can carry.
std::string WireAddress(std::string_view address);

// True when the part before the last "@" holds a character outside ASCII;
// such an address travels only with SMTPUTF8 (RFC 6531).
bool HasNonAsciiLocalPart(std::string_view address);

} // namespace sendolin
