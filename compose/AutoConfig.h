// The settings a mail domain publishes for mail programs, in the client
// configuration format that providers serve as config-v1.1.xml: read over
// HTTPS from autoconfig.<domain>, then from the domain's .well-known
// folder, and the outgoing SMTP servers taken out of it, with the
// placeholders of the address filled in. Setup shows the result for the
// user to confirm; nothing here changes a setting.
#pragma once

#include "smtp/LoginType.h"
#include "smtp/TlsMode.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

// One <outgoingServer type="smtp">.
struct OutgoingServer {
    std::string hostname;
    std::uint16_t port = 0;
    TlsMode security = TlsMode::StartTlsRequired;
    // The login name, placeholders filled in; empty when the document names none.
    std::string username;
    LoginType login = LoginType::Password;

    bool operator==(const OutgoingServer&) const = default;
};

struct AutoConfigResult {
    std::string url;                     // where the document was found
    std::vector<OutgoingServer> servers; // in the document's order, the preferred first
};

// The document at the address, or none when the server has none there
// (404 or 410). Raises Error when it cannot be fetched.
using FetchDocument = std::function<std::optional<std::string>(const std::string& url)>;

// Mail programs wait no longer for a domain's settings than for a reply of
// its server.
inline constexpr std::chrono::seconds kAutoConfigTimeLimit{15};

// Fetches over HTTPS with the certificate and the name checked, no
// redirection followed, at most the HTTP client's answer size
// (oauth::kMaxResponseBytes) within the time limit; caFile as in Settings.
// 404 and 410 are no document; any other status but 200 raises Error.
FetchDocument FetchOverHttps(std::string caFile, std::chrono::seconds timeLimit = kAutoConfigTimeLimit);

// The addresses to ask, in order, for the sender's domain (A-labels).
// Raises Error when the address has no domain that can stand in a host name.
std::vector<std::string> AutoConfigUrls(std::string_view emailAddress);

// The SMTP servers the document names for the address. Raises Error when
// the document is no well-formed XML or no client configuration, and when
// it names no SMTP server that can be used.
std::vector<OutgoingServer> ReadAutoConfig(std::string_view document, std::string_view emailAddress);

// Asks each address in turn until one has a document, and reads it. Raises
// Error when none has one (the failure of fetching named when there was
// one), and what ReadAutoConfig raises for the document found.
AutoConfigResult FindAutoConfig(std::string_view emailAddress, const FetchDocument& fetch);

// The server as Setup shows it for confirmation, one line in German:
// "smtp.example.com, Port 465, SSL/TLS, Anmeldung mit Passwort als „max@example.com“".
std::string DescribeServer(const OutgoingServer& server);

} // namespace sendolin
