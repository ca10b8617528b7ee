#include "compose/SendProgress.h"

#include "mail/Attachment.h"
#include "mail/Message.h"
#include "platform/Paths.h"

#include <filesystem>
#include <system_error>

namespace sendolin {

namespace {

// What the header blocks of a message and of each part add, about.
constexpr int64_t kMessageHeaderSize = 600;
constexpr int64_t kPartHeaderSize = 250;

// Base64 (RFC 2045, section 6.8): four characters for every three bytes,
// and CR LF after every 76 characters, that is every 57 bytes.
int64_t Base64Size(int64_t bytes)
{
    return 4 * ((bytes + 2) / 3) + 2 * ((bytes + 56) / 57);
}

} // namespace

SendProgress::SendProgress(ProgressReport report, int64_t expectedTotal)
    : report_(std::move(report)),
      total_(expectedTotal)
{}

void SendProgress::EnterPhase(SendPhase phase)
{
    if (started_ && phase == phase_)
        return;
    started_ = true;
    phase_ = phase;
    if (report_.OnPhase)
        report_.OnPhase(phase);
}

void SendProgress::Connecting()
{
    EnterPhase(SendPhase::Connecting);
}

void SendProgress::Connected()
{
    EnterPhase(SendPhase::LoggingIn);
}

void SendProgress::MessageStarted()
{
    EnterPhase(SendPhase::Sending);
    sent_ = 0;
    if (report_.OnBytes)
        report_.OnBytes(0, total_);
}

void SendProgress::MessageWritten(int64_t bytes)
{
    sent_ = bytes;
    if (sent_ > total_)
        total_ = sent_;
    if (report_.OnBytes)
        report_.OnBytes(sent_, total_);
}

void SendProgress::EndOfDataSent()
{
    EnterPhase(SendPhase::Finishing);
}

void SendProgress::Delivered()
{
    // The whole message has arrived, whatever the guess was.
    sent_ = total_;
    if (report_.OnBytes)
        report_.OnBytes(sent_, total_);
}

int64_t ExpectedMessageSize(const Message& message)
{
    int64_t size = kMessageHeaderSize;
    for (const std::vector<std::string>* text : {&message.Body(), &message.Html()})
        for (const std::string& line : *text)
            size += static_cast<int64_t>(line.size()) + 2;
    for (const MessageParts* parts : {&message.InlineParts(), &message.Parts()}) {
        for (int i = 0; i < parts->Count(); ++i) {
            size += kPartHeaderSize;
            if (const auto* attachment = dynamic_cast<const Attachment*>(&(*parts)[i])) {
                std::error_code error;
                const auto bytes = std::filesystem::file_size(platform::SystemPath(attachment->FileName()), error);
                if (!error)
                    size += Base64Size(static_cast<int64_t>(bytes));
            }
        }
    }
    return size;
}

} // namespace sendolin
