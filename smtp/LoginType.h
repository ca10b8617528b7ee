// How the client logs in, when the server offers a mechanism for it; the
// settings, the Setup dialog and the client share this one name.
#pragma once

namespace sendolin {

enum class LoginType {
    None,
    // With the password: AUTH PLAIN when offered (RFC 4616), else AUTH LOGIN.
    Password,
    // With an OAuth 2.0 access token: AUTH XOAUTH2 when offered, else
    // OAUTHBEARER (RFC 7628).
    OAuth,
};

} // namespace sendolin
