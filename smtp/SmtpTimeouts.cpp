#include "smtp/SmtpTimeouts.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace sendolin {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

namespace {

// A bound further off than this is as good as none, and no sum or product
// of limits may overflow on the way to it.
constexpr milliseconds kFarthest = std::chrono::hours(24 * 365 * 100);

// The sum of count times each limit, up to kFarthest; none when a limit is
// none.
TimeLimit Total(std::initializer_list<std::pair<TimeLimit, int64_t>> terms)
{
    milliseconds total(0);
    for (const auto& [limit, count] : terms) {
        if (!limit)
            return std::nullopt;
        const int64_t each = std::clamp(limit->count(), int64_t(0), kFarthest.count());
        const int64_t left = kFarthest.count() - total.count();
        total = each > 0 && count > left / each ? kFarthest : total + milliseconds(each * count);
    }
    return total;
}

} // namespace

SmtpTimeouts SmtpTimeouts::None()
{
    return {};
}

SmtpTimeouts SmtpTimeouts::Rfc5321()
{
    return {.Connect = seconds(30),
            .Command = minutes(5),
            .DataInitiation = minutes(2),
            .DataBlock = minutes(3),
            .DataTermination = minutes(10)};
}

SmtpTimeouts SmtpTimeouts::Uniform(int count)
{
    if (count <= 0)
        return None();
    const TimeLimit limit = seconds(count);
    return {.Connect = limit, .Command = limit, .DataInitiation = limit, .DataBlock = limit, .DataTermination = limit};
}

TimeLimit SmtpTimeouts::OpeningLimit() const
{
    // The greeting with EHLO, STARTTLS with EHLO again, and the goodbye.
    return Total({{Connect, 1}, {Command, 3}});
}

TimeLimit SmtpTimeouts::DeliveryLimit(int64_t dataSize, size_t recipients) const
{
    const auto recipientLimits = static_cast<int64_t>(recipients / kRecipientsPerLimit);
    const int64_t dataLimits = std::max(dataSize, int64_t(0)) / kDataPerBlockLimit;
    // The login, and the envelope up to DATA.
    return Total(
        {{Command, 2 + recipientLimits}, {DataInitiation, 1}, {DataBlock, 1 + dataLimits}, {DataTermination, 1}});
}

} // namespace sendolin
