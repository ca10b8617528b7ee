// The mail providers whose settings the Setup dialog fills in: server,
// port, encryption, login, and which password a mail program needs there.
#pragma once

#include "oauth/ProviderPresets.h"
#include "smtp/LoginType.h"
#include "smtp/TlsMode.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace sendolin {

struct MailProvider {
    std::string_view name; // as the Setup dialog lists it
    // The sender domains the provider serves, separated by blanks; a domain
    // also stands for the domains below it. Empty for providers whose
    // customers send from domains of their own.
    std::string_view domains;
    std::string_view server;
    std::uint16_t port;
    TlsMode security;
    LoginType login;
    // With LoginType::OAuth: whose sign-in, and the Microsoft tenant to ask.
    oauth::Provider oauthProvider;
    std::string_view tenant;
    std::string_view loginName; // German: what the login name is
    // The provider wants a password of its own for mail programs, not the
    // one of its web sign-in.
    bool appPassword;
    std::string_view passwordNote; // German: which password, and where it is made or allowed
};

// Every provider, in the order the Setup dialog lists them.
std::span<const MailProvider> MailProviders();

// The provider of a sender address, by its domain (without regard to case);
// nullptr when no provider serves the domain.
const MailProvider* MailProviderOfAddress(std::string_view address);

// The provider whose submission server this is; nullptr for none.
const MailProvider* MailProviderOfServer(std::string_view server);

} // namespace sendolin
