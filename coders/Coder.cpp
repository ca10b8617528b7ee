#include "coders/Coder.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sendolin {

Coder::Coder() : buffer_(DefaultBufferSize, '\0') {}

std::string Coder::FeedInput(std::string_view piece)
{
    while (!piece.empty()) {
        const std::size_t free = bufferSize_ - bufferedCount_;
        if (piece.size() < free) {
            std::memcpy(buffer_.data() + bufferedCount_, piece.data(), piece.size());
            bufferedCount_ += static_cast<std::uint32_t>(piece.size());
            break;
        }
        // A piece that exactly fills the free space is coded within this call.
        std::memcpy(buffer_.data() + bufferedCount_, piece.data(), free);
        piece.remove_prefix(free);
        bufferedCount_ = bufferSize_;
        CodeFullBuffer();
    }
    return autoFinish_ ? FinishInput() : TakeOutput();
}

std::string Coder::FinishInput()
{
    CodeRemainder();
    return TakeOutput();
}

std::string Coder::TakeOutput()
{
    if (dropNotifications_ && dropCodedData_) {
        ClearQueue();
        return {};
    }
    if (QueueEmpty())
        return {};
    // A notification, or a lone entry of coded data, is the text itself.
    if (!IsCodedData(Head()) || head_ + 1 == end_ || !IsCodedData(queue_[head_ + 1])) {
        std::string entry = Head();
        PopHead();
        return entry;
    }
    // Join the run of coded data at the head into one text, sized once.
    std::size_t entries = 0;
    std::size_t length = CodedDataKind.size();
    while (head_ + entries != end_ && IsCodedData(queue_[head_ + entries]))
        length += Payload(queue_[head_ + entries++]).size();
    std::string result;
    result.reserve(length);
    result.append(CodedDataKind);
    for (; entries != 0; --entries) {
        result.append(Payload(Head()));
        PopHead();
    }
    return result;
}

std::string Coder::TakeCodedData()
{
    for (;;) {
        if (dropNotifications_ && dropCodedData_) {
            ClearQueue();
            return {};
        }
        if (QueueEmpty())
            return {};
        if (IsCodedData(Head())) {
            std::string payload(Payload(Head()));
            PopHead();
            return payload;
        }
        if (!dropNotifications_)
            return {};
        while (!QueueEmpty() && !IsCodedData(Head()))
            PopHead();
    }
}

void Coder::Restart()
{
    bufferedCount_ = 0;
    ClearQueue();
}

void Coder::ResizeBuffer(std::uint32_t size)
{
    bufferSize_ = std::max(size, SmallestBufferSize());
    if (buffer_.size() < bufferSize_)
        buffer_.resize(bufferSize_);
    bufferedCount_ = 0;
}

void Coder::CodeFullBuffer()
{
    EmitCoded(std::string_view(buffer_.data(), bufferSize_));
    bufferedCount_ = 0;
}

void Coder::CodeRemainder()
{
    // An empty remainder still gives one (empty) entry.
    EmitCoded(std::string_view(buffer_.data(), bufferedCount_));
    bufferedCount_ = 0;
}

void Coder::EmitCoded(std::string_view text)
{
    EmitCodedInPlace(text.size(), [text](char* out) { std::memcpy(out, text.data(), text.size()); });
}

void Coder::EmitNotification(int number, std::string_view text)
{
    if (useCallbacks_) {
        if (OnNotification)
            OnNotification(number, text);
        return;
    }
    std::string& entry = PushEntry();
    entry.assign(std::to_string(number)).append(";").append(text);
}

std::string& Coder::PushEntry()
{
    if (end_ == queue_.size()) {
        if (head_ != 0) {
            // Move the waiting entries to the front; swapping keeps every
            // slot's capacity.
            for (std::size_t i = head_; i != end_; ++i)
                std::swap(queue_[i - head_], queue_[i]);
            end_ -= head_;
            head_ = 0;
        } else {
            queue_.emplace_back();
        }
    }
    return queue_[end_++];
}

void Coder::PopHead() noexcept
{
    if (++head_ == end_)
        ClearQueue();
}

} // namespace sendolin
