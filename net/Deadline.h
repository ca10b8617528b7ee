// The moment by which a wait must end. A whole operation (one reply, one
// send, one handshake) gets one deadline, so that a peer that trickles a
// byte now and then cannot stretch it: each wait inside is given only the
// time that is left.
#pragma once

#include "net/TimeLimit.h"

#include <algorithm>
#include <chrono>

namespace sendolin {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    // The deadline that the limit sets from now on; without a limit, none.
    // A negative limit has passed already.
    static Deadline After(TimeLimit limit)
    {
        return limit ? Deadline(std::max(*limit, std::chrono::milliseconds(0))) : Deadline();
    }

    bool Limited() const { return limited_; }
    // Whether the deadline has passed; never without one.
    bool Expired() const { return limited_ && Clock::now() >= end_; }

    // The time left as a wait's limit: none without a deadline, 0 once it
    // has passed, rounded up before, so that a wait does not end a little
    // early and spin.
    TimeLimit Remaining() const
    {
        if (!limited_)
            return std::nullopt;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now());
        return std::max(left, std::chrono::milliseconds(0));
    }

private:
    Deadline() = default;
    explicit Deadline(std::chrono::milliseconds limit) : limited_(true), end_(Clock::now() + limit) {}

    bool limited_ = false;
    Clock::time_point end_{};
};

} // namespace sendolin
