/*
 * Turns SIGINT, SIGTERM and SIGHUP into calls of a function on an ordinary thread. The handler
 * sets a flag and writes a byte to a pipe; the thread blocks on the read end and calls the
 * function for each request byte. Handler and object meet in file-wide atomics, so one Watch at a
 * time can be served.
 */
#include "platform/InterruptRequests.h"

#include "platform/Error.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace sendolin::platform {

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr char kRequest = 'i';
constexpr char kStop = 's';

// What the handler reaches: plain values, as a handler may touch nothing else.
std::atomic<bool> requestReceived = false;
std::atomic<int> requestPipe = -1;
// An atomic built on a lock could deadlock when the signal interrupts the thread that holds it.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

extern "C" void NoteRequest(int)
{
    // The interrupted code may be about to read errno, which write can change.
    const int savedErrno = errno;
    requestReceived.store(true);
    const int pipe = requestPipe.load();
    if (pipe >= 0) {
        const char byte = kRequest;
        // A full pipe already holds a request the thread has yet to see.
        [[maybe_unused]] const ssize_t written = ::write(pipe, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

class InterruptRequests::Watch {
public:
    explicit Watch(std::function<void()> onInterrupt) : onInterrupt_(std::move(onInterrupt))
    {
        if (::pipe2(ends_.data(), O_CLOEXEC) != 0)
            throw Error("Die Signale zum Abbrechen können nicht abgefangen werden.");
        requestReceived.store(false);
        // Published before the handlers go in, so that the first signal already finds the pipe.
        requestPipe.store(ends_[1]);
        thread_ = std::thread([this] { Run(); });
        struct sigaction action {};
        action.sa_handler = NoteRequest;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls start again; the cancel reaches the
        // work through its socket, not through EINTR.
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < kSignals.size(); ++i)
            ::sigaction(kSignals[i], &action, &previous_[i]);
    }

    ~Watch()
    {
        for (size_t i = 0; i < kSignals.size(); ++i)
            ::sigaction(kSignals[i], &previous_[i], nullptr);
        requestPipe.store(-1);
        const char byte = kStop;
        // The stop byte queues behind earlier requests, so the thread still calls the function for
        // those before it ends.
        while (::write(ends_[1], &byte, 1) < 0 && errno == EINTR) {
        }
        // Waits for a running onInterrupt_, which therefore must not destroy this object. The
        // descriptors close only afterwards, as Run reads from them.
        thread_.join();
        ::close(ends_[0]);
        ::close(ends_[1]);
    }

    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    void Run()
    {
        for (;;) {
            char byte = 0;
            const ssize_t read = ::read(ends_[0], &byte, 1);
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0 || byte == kStop)
                return;
            onInterrupt_();
        }
    }

    std::function<void()> onInterrupt_;
    std::array<int, 2> ends_{-1, -1};
    std::array<struct sigaction, kSignals.size()> previous_{};
    std::thread thread_;
};

InterruptRequests::InterruptRequests(std::function<void()> onInterrupt)
    : watch_(std::make_unique<Watch>(std::move(onInterrupt)))
{}

InterruptRequests::~InterruptRequests() = default;

bool InterruptRequests::Received() const
{
    // Can turn true before the function has run, and stays so until another Watch is constructed.
    return requestReceived.load();
}

} // namespace sendolin::platform
