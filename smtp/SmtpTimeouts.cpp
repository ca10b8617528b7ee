#include "smtp/SmtpTimeouts.h"

namespace sendolin {

using std::chrono::minutes;
using std::chrono::seconds;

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

} // namespace sendolin
