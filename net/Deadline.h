// The moment by which a wait must end. A whole operation (one reply, one
// send, one handshake) gets one deadline, so that a peer that trickles a
// byte now and then cannot stretch it: each wait inside is given only the
// time that is left.
#pragma once

#include "net/SocketApi.h"

#include <algorithm>
#include <chrono>
#include <climits>

namespace sendolin {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    // A deadline for a time-limit setting in milliseconds: a value of 0 or
    // below (kTimeoutInfinite among them) means no limit.
    static Deadline ForLimit(int limit) { return limit > 0 ? Deadline(limit) : Deadline(); }

    // A deadline for a wait argument: kTimeoutInfinite means no limit,
    // anything else is milliseconds (a negative value does not wait).
    static Deadline ForWait(int timeout)
    {
        return timeout == kTimeoutInfinite ? Deadline() : Deadline(std::max(timeout, 0));
    }

    bool Limited() const { return limited_; }

    // The milliseconds left as a wait argument: kTimeoutInfinite without a
    // limit, 0 once the deadline has passed, rounded up before, so that a
    // wait does not end a little early and spin.
    int Remaining() const
    {
        if (!limited_)
            return kTimeoutInfinite;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
    }

private:
    Deadline() = default;
    explicit Deadline(int milliseconds) : limited_(true), end_(Clock::now() + std::chrono::milliseconds(milliseconds))
    {
    }

    bool limited_ = false;
    Clock::time_point end_{};
};

} // namespace sendolin
