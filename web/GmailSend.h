// Sending a finished message through the Gmail API: users.messages.send
// with the message itself as a media upload (message/rfc822).
#pragma once

#include "web/ServiceSession.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace sendolin::web {

inline constexpr const char* kGmailService = "https://gmail.googleapis.com";
// The largest message the API takes in a media upload.
inline constexpr std::size_t kGmailMessageLimit = 35 * 1024 * 1024;

// Sends the message (its Bcc field, when it has one, names the blind
// recipients; Gmail keeps it from the others) as the signed-in user.
// serviceUrl is kGmailService, or another for the tests. A message larger
// than kGmailMessageLimit raises Error (MessageRefused) before anything is
// sent; the service's refusals raise what ServiceSession::Send raises.
void SendWithGmail(ServiceSession& session, const std::string& serviceUrl, std::string_view message);

} // namespace sendolin::web
