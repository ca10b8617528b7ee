// Turns what the SMTP client reports while it works into what the user is
// shown: the phase of the send and the bytes of the message the server has
// taken so far of the expected total.
#pragma once

#include <cstdint>
#include <functional>

namespace sendolin {

class Message;

// Finishing begins exactly when the end-of-data line has been handed over:
// before it, a cancelled send cannot have been delivered.
enum class SendPhase { Connecting, LoggingIn, Sending, Finishing };

// The phase and byte reports of a send; either may be empty. They are
// called on the thread that sends.
struct ProgressReport {
    std::function<void(SendPhase phase)> OnPhase;
    std::function<void(int64_t sent, int64_t total)> OnBytes;
};

class SendProgress {
public:
    // expectedTotal: the message's size as ExpectedMessageSize guesses it.
    SendProgress(ProgressReport report, int64_t expectedTotal);

    void Connecting();
    // The connection stands: greeting, EHLO, TLS, login and envelope follow.
    void Connected();
    void MessageStarted();
    // bytes: the running total of the message the server has acknowledged.
    void MessageWritten(int64_t bytes);
    // The end-of-data line has been handed over: from now on the server may
    // store the message, whatever becomes of the session.
    void EndOfDataSent();
    // The server has accepted the message: the bar is full.
    void Delivered();

private:
    void EnterPhase(SendPhase phase);

    ProgressReport report_;
    int64_t total_;
    int64_t sent_ = 0;
    SendPhase phase_ = SendPhase::Connecting;
    bool started_ = false;
};

// The size of the message on the wire, close enough for a progress bar:
// the attachments exactly as base64 in lines of 76 characters, the body
// exactly, the header blocks estimated.
int64_t ExpectedMessageSize(const Message& message);

} // namespace sendolin
