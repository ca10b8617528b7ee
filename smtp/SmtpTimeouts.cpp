#include "smtp/SmtpTimeouts.h"

#include <climits>

namespace sendolin {

namespace {

constexpr int kSecond = 1000;
constexpr int kMinute = 60 * kSecond;

} // namespace

SmtpTimeouts SmtpTimeouts::None()
{
    return {};
}

SmtpTimeouts SmtpTimeouts::Rfc5321()
{
    return {.Connect = 30 * kSecond,
            .Command = 5 * kMinute,
            .DataInitiation = 2 * kMinute,
            .DataBlock = 3 * kMinute,
            .DataTermination = 10 * kMinute};
}

SmtpTimeouts SmtpTimeouts::Uniform(int seconds)
{
    if (seconds <= 0)
        return None();
    // A number of seconds too large to count in milliseconds is as good as
    // no limit, but stays a limit.
    const int limit = seconds > INT_MAX / kSecond ? INT_MAX : seconds * kSecond;
    return {.Connect = limit, .Command = limit, .DataInitiation = limit, .DataBlock = limit, .DataTermination = limit};
}

} // namespace sendolin
