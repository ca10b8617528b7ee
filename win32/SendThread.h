// Runs one send at a time on a thread of its own, so that the window keeps
// repainting and answering while the network waits. What the send reports
// is posted to the window as kSendReportMessage; the window hands each one
// to TakeReport.
#pragma once

#include "compose/SendMail.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace sendolin {

constexpr UINT kSendReportMessage = WM_APP + 1;

// One report of the send's thread.
struct SendReport {
    enum class Kind { Status, Phase, Bytes, Warning, Finished };
    Kind kind = Kind::Status;
    std::string text; // Status, Warning; for Finished the failure's message
    SendPhase phase = SendPhase::Connecting;
    int64_t sent = 0;
    int64_t total = 0;
    SendOutcome outcome = SendOutcome::None;
};

class SendThread {
public:
    using Job = std::function<SendOutcome(const SendEvents& events)>;
    // Ends a running send at once from another thread (the connection's
    // cancel hook); the job then fails.
    using Abort = std::function<void()>;

    explicit SendThread(HWND window) : window_(window) {}
    // Cancels a send that is still running, waits for its thread and drops
    // the reports the window has not taken.
    ~SendThread();
    SendThread(const SendThread&) = delete;
    SendThread& operator=(const SendThread&) = delete;

    void Start(Job job, Abort abort);
    // Ends the running send at once; Finished then reports Cancelled.
    void Cancel();
    // Blocks until the running send's thread has ended.
    void Wait();
    bool IsRunning() const { return running_; }

    // The report a kSendReportMessage carries, taken over from its lParam.
    static std::unique_ptr<SendReport> TakeReport(LPARAM lParam);

private:
    void Run(const Job& job);
    void Post(SendReport::Kind kind, const std::function<void(SendReport&)>& fill) const;

    HWND window_;
    std::thread thread_;
    Abort abort_;
    bool running_ = false;
    std::atomic<bool> cancelled_ = false;
};

} // namespace sendolin
