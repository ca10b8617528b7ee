/*
 * Runs a send job on a worker thread and turns its callbacks into heap-allocated reports posted to
 * the window. Start launches Run, whose event handlers all go through Post; TakeReport then makes
 * the window the owner of each report. Cancel sets a flag and calls the abort hook, and Run weighs
 * that flag against the job's own outcome for the final report.
 */
#include "win32/SendThread.h"

namespace sendolin {

SendThread::~SendThread()
{
    if (thread_.joinable()) {
        Cancel();
        thread_.join();
    }
    // After the join nothing new can be posted, so this loop frees what is left in the queue.
    MSG message;
    while (PeekMessageW(&message, window_, kSendReportMessage, kSendReportMessage, PM_REMOVE))
        TakeReport(message.lParam);
}

void SendThread::Start(Job job, Abort abort)
{
    // Assigning to a std::thread that is still joinable would end the program, so the previous one
    // is joined first.
    Wait();
    abort_ = std::move(abort);
    cancelled_ = false;
    running_ = true;
    thread_ = std::thread([this, job = std::move(job)] { Run(job); });
}

void SendThread::Run(const Job& job)
{
    using Kind = SendReport::Kind;
    SendEvents events;
    events.onStatus = [this](const std::string& text) { Post(Kind::Status, [&](SendReport& r) { r.text = text; }); };
    events.onWarning = [this](const std::string& text) { Post(Kind::Warning, [&](SendReport& r) { r.text = text; }); };
    events.progress.OnPhase = [this](SendPhase phase) { Post(Kind::Phase, [&](SendReport& r) { r.phase = phase; }); };
    events.progress.OnBytes = [this](int64_t sent, int64_t total) {
        Post(Kind::Bytes, [&](SendReport& r) {
            r.sent = sent;
            r.total = total;
        });
    };

    // Stands when the job throws.
    SendOutcome outcome = SendOutcome::Failed;
    std::string error;
    try {
        outcome = job(events);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // A send that ended in spite of the cancel delivered its message.
    if (cancelled_ && outcome != SendOutcome::Delivered)
        outcome = SendOutcome::Cancelled;
    Post(Kind::Finished, [&](SendReport& r) {
        r.outcome = outcome;
        r.text = error;
    });
}

// A window that is gone takes no report; the report goes with it.
void SendThread::Post(SendReport::Kind kind, const std::function<void(SendReport&)>& fill) const
{
    auto owned = std::make_unique<SendReport>();
    owned->kind = kind;
    fill(*owned);
    if (PostMessageW(window_, kSendReportMessage, 0, reinterpret_cast<LPARAM>(owned.get())))
        owned.release();
}

std::unique_ptr<SendReport> SendThread::TakeReport(LPARAM lParam)
{
    return std::unique_ptr<SendReport>(reinterpret_cast<SendReport*>(lParam));
}

void SendThread::Cancel()
{
    if (!running_)
        return;
    cancelled_ = true;
    if (abort_)
        abort_();
}

void SendThread::Wait()
{
    if (thread_.joinable())
        thread_.join();
    // Cleared here and not at the job's end, so IsRunning stays true until someone waits.
    running_ = false;
}

} // namespace sendolin
