#include "window/SendWorker.h"

#include "window/QtText.h"

#include <QMetaObject>

namespace sendolin {

SendWorker::SendWorker(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<SendPhase>();
    qRegisterMetaType<SendOutcome>();
}

SendWorker::~SendWorker()
{
    if (thread_.joinable()) {
        Cancel();
        thread_.join();
    }
}

void SendWorker::Start(Job job, Abort abort)
{
    Wait();
    abort_ = std::move(abort);
    cancelled_ = false;
    running_ = true;
    thread_ = std::thread([this, job = std::move(job)] { Run(job); });
}

void SendWorker::Run(const Job& job)
{
    SendEvents events;
    events.onStatus = [this](const std::string& text) { emit statusReported(ToQString(text)); };
    events.progress.OnPhase = [this](SendPhase phase) { emit phaseChanged(phase); };
    events.onWarning = [this](const std::string& text) { emit warned(ToQString(text)); };
    events.progress.OnBytes = [this](int64_t sent, int64_t total) { emit bytesSent(sent, total); };

    SendOutcome outcome = SendOutcome::Failed;
    QString error;
    try {
        outcome = job(events);
    } catch (const std::exception& e) {
        error = ToQString(e.what());
    }
    // A send that ended in spite of the cancel delivered its message.
    if (cancelled_ && outcome != SendOutcome::Delivered)
        outcome = SendOutcome::Cancelled;
    QMetaObject::invokeMethod(
        this,
        [this, outcome, error] {
            Wait();
            emit finished(outcome, error);
        },
        Qt::QueuedConnection);
}

void SendWorker::Cancel()
{
    if (!running_)
        return;
    cancelled_ = true;
    if (abort_)
        abort_();
}

void SendWorker::Wait()
{
    if (thread_.joinable())
        thread_.join();
    running_ = false;
}

} // namespace sendolin
