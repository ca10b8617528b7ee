// How often a send that failed temporarily is tried again, and how long it
// waits before each new attempt: the first wait, doubled for each attempt
// after it, and never more than a quarter of an hour.
#pragma once

#include <chrono>

namespace sendolin {

struct RetryPolicy {
    int retries = 0;
    std::chrono::seconds firstWait{30};
};

constexpr std::chrono::seconds kLongestRetryWait{15 * 60};

// The wait before the retry-th new attempt (from 1).
std::chrono::seconds RetryWait(const RetryPolicy& policy, int retry);

} // namespace sendolin
