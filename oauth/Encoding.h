// The text encodings of OAuth 2.0 requests and answers, and random texts for
// codes that nobody may guess.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sendolin::oauth {

// Base64 with padding (RFC 4648 section 4).
std::string Base64Encode(std::string_view bytes);

// Base64 with the URL- and file-name-safe alphabet and without padding
// (RFC 4648 section 5), as PKCE and state values use it (RFC 7636 appendix A).
std::string Base64UrlEncode(std::string_view bytes);

// A value for application/x-www-form-urlencoded and for URL queries: every
// byte but the unreserved ones of RFC 3986 section 2.3 as %XX.
std::string PercentEncode(std::string_view text);

// The opposite of a query value's encoding, where "+" stands for a blank.
std::string PercentDecode(std::string_view text);

// A random text of the given number of bytes from the system's CSPRNG,
// base64url-encoded. Raises OAuthError when no random bytes can be had.
std::string RandomUrlSafeText(std::size_t bytes);

} // namespace sendolin::oauth
