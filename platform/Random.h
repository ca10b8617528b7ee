// Random text from the system's random source (getrandom), for the parts of
// a message that must differ from every other message: Message-IDs and
// boundaries.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace sendolin::platform {

// Gives length characters of random text.
using RandomText = std::function<std::string(std::size_t length)>;

// length letters "a" to "z" and digits, each equally likely, drawn from
// getrandom; Error when the system gives no random bytes.
std::string RandomToken(std::size_t length);

} // namespace sendolin::platform
