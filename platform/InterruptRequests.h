// The requests to stop that reach a program without a window: SIGINT (Ctrl+C),
// SIGTERM and SIGHUP; on Windows Ctrl+C, Ctrl+Break and closing the console. While an InterruptRequests object lives, such a request
// does not end the process; it calls the given function on a thread of the
// object's own, which stops the work as a user's cancel does. The signal
// handler itself only notes the request and writes one byte to a pipe, which
// is all a handler may safely do (POSIX, async-signal-safe functions). On
// Windows the system calls its console handler on a thread of its own.
#pragma once

#include <functional>
#include <memory>

namespace sendolin::platform {

class InterruptRequests {
public:
    // Installs the handlers; onInterrupt runs on the watching thread, once
    // per request. Error when the handlers cannot be installed.
    explicit InterruptRequests(std::function<void()> onInterrupt);
    // Restores the handlers that were there before and ends the thread.
    ~InterruptRequests();
    InterruptRequests(const InterruptRequests&) = delete;
    InterruptRequests& operator=(const InterruptRequests&) = delete;

    // Whether a request has come.
    bool Received() const;

private:
    class Watch;
    std::unique_ptr<Watch> watch_;
};

} // namespace sendolin::platform
