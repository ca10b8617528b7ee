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
    static Deadline After(TimeLimit limit) { return limit ? Deadline(Clock::now() + Bounded(*limit)) : Deadline(); }

    // Whichever of the two comes first; none only when neither is set.
    static Deadline Earlier(const Deadline& one, const Deadline& other)
    {
        if (!one.limited_)
            return other;
        if (!other.limited_)
            return one;
        return one.end_ <= other.end_ ? one : other;
    }

    // This deadline moved later by the limit; none when either is none.
    Deadline ExtendedBy(TimeLimit limit) const
    {
        if (!limited_ || !limit)
            return Deadline();
        // Never further off than a limit from now can be.
        return Deadline(std::min(end_ + Bounded(*limit), Clock::now() + kFarthest));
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
    // A limit further off than this is as good as none; the bound keeps the
    // clock's arithmetic from overflowing.
    static constexpr std::chrono::milliseconds kFarthest = std::chrono::hours(24 * 365 * 100);

    static std::chrono::milliseconds Bounded(std::chrono::milliseconds limit)
    {
        return std::clamp(limit, std::chrono::milliseconds(0), kFarthest);
    }

    Deadline() = default;
    explicit Deadline(Clock::time_point end) : limited_(true), end_(end) {}

    bool limited_ = false;
    Clock::time_point end_{};
};

} // namespace sendolin
