// Runs one send at a time on a thread of its own, so that the window keeps
// repainting and answering while the network waits. What the send reports
// arrives as signals on the thread that started it.
#pragma once

#include "compose/SendMail.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace sendolin {

class SendWorker : public QObject {
    Q_OBJECT

public:
    // The send itself; it runs on the worker's thread and reports through
    // the events it is given.
    using Job = std::function<SendOutcome(const SendEvents& events)>;
    // Ends a running send at once from another thread (the connection's
    // cancel hook); the job then fails.
    using Abort = std::function<void()>;

    explicit SendWorker(QObject* parent = nullptr);
    // Cancels a send that is still running and waits for its thread.
    ~SendWorker() override;

    void Start(Job job, Abort abort);
    // Ends the running send at once; finished then reports Cancelled.
    void Cancel();
    // Blocks until the running send's thread has ended; finished follows
    // through the event loop.
    void Wait();
    bool IsRunning() const { return running_; }

signals:
    void statusReported(const QString& text);
    void phaseChanged(sendolin::SendPhase phase);
    void bytesSent(qint64 sent, qint64 total);
    // A delivered message whose copy could not be stored.
    void warned(const QString& text);
    // error: the failure's message, for Failed.
    void finished(sendolin::SendOutcome outcome, const QString& error);

private:
    void Run(const Job& job);

    std::thread thread_;
    Abort abort_;
    bool running_ = false;
    std::atomic<bool> cancelled_ = false;
};

} // namespace sendolin
