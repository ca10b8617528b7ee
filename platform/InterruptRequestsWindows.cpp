// InterruptRequests with a console control handler: Ctrl+C, Ctrl+Break and
// the closing of the console window. The system calls the handler on a
// thread of its own, so the function runs there directly.
#include "platform/InterruptRequests.h"

#include "platform/Error.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sendolin::platform {

namespace {

// A closed console ends the process once the handler returns, at the latest
// after about five seconds; the handler waits up to this long for the work
// to stop, so that its outcome is still logged.
constexpr std::chrono::milliseconds kCloseGrace{4000};

std::atomic<bool> requestReceived = false;
std::mutex watchMutex;
std::condition_variable watchEnded;
// The function of the living InterruptRequests; null when there is none.
const std::function<void()>* onRequest = nullptr;

BOOL WINAPI NoteRequest(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT)
        return FALSE;
    std::unique_lock lock(watchMutex);
    if (onRequest == nullptr)
        return FALSE;
    requestReceived.store(true);
    (*onRequest)();
    if (type == CTRL_CLOSE_EVENT)
        watchEnded.wait_for(lock, kCloseGrace, [] { return onRequest == nullptr; });
    return TRUE;
}

} // namespace

class InterruptRequests::Watch {
public:
    explicit Watch(std::function<void()> onInterrupt) : onInterrupt_(std::move(onInterrupt))
    {
        {
            const std::lock_guard lock(watchMutex);
            requestReceived.store(false);
            onRequest = &onInterrupt_;
        }
        if (!::SetConsoleCtrlHandler(NoteRequest, TRUE)) {
            Forget();
            throw Error("Die Signale zum Abbrechen können nicht abgefangen werden.");
        }
    }

    ~Watch()
    {
        ::SetConsoleCtrlHandler(NoteRequest, FALSE);
        // Waits for a handler that is running the function.
        Forget();
    }

    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    static void Forget()
    {
        {
            const std::lock_guard lock(watchMutex);
            onRequest = nullptr;
        }
        watchEnded.notify_all();
    }

    std::function<void()> onInterrupt_;
};

InterruptRequests::InterruptRequests(std::function<void()> onInterrupt)
    : watch_(std::make_unique<Watch>(std::move(onInterrupt)))
{}

InterruptRequests::~InterruptRequests() = default;

bool InterruptRequests::Received() const
{
    return requestReceived.load();
}

} // namespace sendolin::platform
