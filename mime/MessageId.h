// The Message-ID of a new message (RFC 5322, section 3.6.4).
#pragma once

#include "platform/Random.h"

#include <string>
#include <string_view>

namespace sendolin {

// "<" random text "@" domain ">": the domain of the sender's address (an
// international one in its A-label form), or the host name of this computer
// when the address has no domain; the random text makes the left part
// unique.
std::string NewMessageId(std::string_view senderAddress, const platform::RandomText& random);

} // namespace sendolin
