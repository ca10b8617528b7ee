// The initial client responses of the SASL mechanisms that carry an OAuth
// 2.0 bearer token, base64-encoded as AUTH sends them (RFC 4954 section 4).
// The user and the token are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace sendolin {

// XOAUTH2, as Microsoft and Google define it:
// "user=" user ^A "auth=Bearer " token ^A ^A.
std::string XOAuth2InitialResponse(std::string_view user, std::string_view accessToken);

// OAUTHBEARER (RFC 7628 section 3.1): the GS2 header "n,a=" user "," (with
// "," and "=" in the name escaped as "=2C" and "=3D", RFC 5801 section 4),
// then ^A "host=" host ^A "port=" port ^A "auth=Bearer " token ^A ^A.
std::string OAuthBearerInitialResponse(std::string_view user, std::string_view host, int port,
                                       std::string_view accessToken);

} // namespace sendolin
