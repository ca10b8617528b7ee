#include "compose/RetryPolicy.h"

#include <algorithm>

namespace sendolin {

std::chrono::seconds RetryWait(const RetryPolicy& policy, int retry)
{
    std::chrono::seconds wait = policy.firstWait;
    for (int i = 1; i < retry && wait < kLongestRetryWait; ++i)
        wait *= 2;
    return std::min(wait, kLongestRetryWait);
}

} // namespace sendolin
