// The stop requests of a program without a window: while watched, SIGINT,
// SIGTERM and SIGHUP call the given function instead of ending the process,
// and the handlers of before come back afterwards.
#include "platform/InterruptRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>

namespace sendolin::platform {
namespace {

void NoteSignal(int) {}

TEST(InterruptRequestsTest, EachSignalCallsTheFunctionInsteadOfEndingTheProcess)
{
    std::mutex mutex;
    std::condition_variable called;
    int calls = 0;
    {
        const InterruptRequests requests([&] {
            const std::lock_guard lock(mutex);
            ++calls;
            called.notify_one();
        });
        EXPECT_FALSE(requests.Received());
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            const int before = calls;
            ASSERT_EQ(std::raise(signal), 0);
            std::unique_lock lock(mutex);
            EXPECT_TRUE(called.wait_for(lock, std::chrono::seconds(10), [&] { return calls == before + 1; }))
                << "no call for signal " << signal;
        }
        EXPECT_TRUE(requests.Received());
    }
    // The handler that was there before the watch is there again.
    struct sigaction current {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, SIG_DFL);

    std::signal(SIGHUP, NoteSignal);
    {
        const InterruptRequests requests([] {});
    }
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, &NoteSignal);
    std::signal(SIGHUP, SIG_DFL);
}

} // namespace
} // namespace sendolin::platform
