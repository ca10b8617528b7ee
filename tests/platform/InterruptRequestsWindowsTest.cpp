// The stop requests of the console on Windows: while watched, Ctrl+C and
// Ctrl+Break call the given function instead of ending the process.
#include "platform/InterruptRequests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <windows.h>

namespace sendolin::platform {
namespace {

TEST(InterruptRequestsWindowsTest, CtrlCAndCtrlBreakCallTheFunctionInsteadOfEndingTheProcess)
{
    if (::GetConsoleWindow() == nullptr && !::AttachConsole(ATTACH_PARENT_PROCESS) && !::AllocConsole())
        GTEST_SKIP() << "no console to send Ctrl+C to (wine run without a terminal gives the process none)";
    // Ctrl+C reaches a process only where it is not switched off for it.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    std::mutex mutex;
    std::condition_variable called;
    int calls = 0;
    const InterruptRequests requests([&] {
        const std::lock_guard lock(mutex);
        ++calls;
        called.notify_one();
    });
    EXPECT_FALSE(requests.Received());
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        const int before = calls;
        if (!::GenerateConsoleCtrlEvent(event, 0))
            GTEST_SKIP() << "the console does not send control events here (error " << ::GetLastError() << ")";
        std::unique_lock lock(mutex);
        EXPECT_TRUE(called.wait_for(lock, std::chrono::seconds(10), [&] { return calls == before + 1; }))
            << "no call for control event " << event;
    }
    EXPECT_TRUE(requests.Received());
}

} // namespace
} // namespace sendolin::platform
