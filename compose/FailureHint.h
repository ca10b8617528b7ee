// What a user can do about a failed send: one German line that names the
// server and the port and says what to check, added below the server's or
// the system's own message.
#pragma once

#include <exception>
#include <string>

namespace sendolin {

struct Settings;

// The line for refused connections, unknown servers, time-outs, unreachable
// networks, certificates and TLS handshakes, refused logins and refused
// addresses; for a provider's refusal that ReplyExplanations knows, its
// explanation instead; empty for any other failure.
std::string FailureHint(const std::exception& failure, const Settings& settings);

// The failure's message as the error box shows it, and the hint below it
// when there is one.
std::string FailureText(const std::exception& failure, const Settings& settings);

} // namespace sendolin
