// How long a wait, or a whole operation, may take: none means no limit.
#pragma once

#include <chrono>
#include <optional>

namespace sendolin {

using TimeLimit = std::optional<std::chrono::milliseconds>;

} // namespace sendolin
