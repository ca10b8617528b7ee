#include "coders/Coder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace sendolin {

Coder::Coder() : buffer_(DefaultBufferSize, '\0') {}

std::string Coder::FeedInput(std::string_view piece)
{
    Take(piece);
    return TakeOutput();
}

void Coder::Take(std::string_view piece)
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
}

std::string Coder::FinishInput()
{
    CodeRemainder();
    return TakeOutput();
}

void Coder::CodePieces(std::string_view input, std::size_t pieceSize, std::string& out)
{
    if (pieceSize == 0)
        throw std::invalid_argument("pieces of no bytes");
    while (!input.empty()) {
        const std::string_view piece = input.substr(0, pieceSize);
        input.remove_prefix(piece.size());
        Take(piece);
        CodeRemainder();
        AppendOutput(out);
    }
}

void Coder::CodeLine(std::string_view line, std::string& out)
{
    Take(line);
    Take(kLineEnd);
    CodeRemainder();
    AppendOutput(out);
}

std::string Coder::TakeOutput()
{
    std::string result;
    AppendOutput(result);
    return result;
}

void Coder::AppendOutput(std::string& out)
{
    std::size_t length = out.size();
    for (std::size_t i = 0; i != queued_; ++i)
        length += queue_[i].size();
    out.reserve(length);
    for (std::size_t i = 0; i != queued_; ++i)
        out.append(queue_[i]);
    queued_ = 0;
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
    // An empty remainder still gives one (empty) entry, a lone line end with
    // AppendLineEnd on.
    EmitCoded(std::string_view(buffer_.data(), bufferedCount_));
    bufferedCount_ = 0;
}

void Coder::EmitCoded(std::string_view text)
{
    EmitCodedInPlace(text.size(), [text](char* out) { std::memcpy(out, text.data(), text.size()); });
}

std::string& Coder::PushEntry()
{
    if (queued_ == queue_.size())
        queue_.emplace_back();
    return queue_[queued_++];
}

} // namespace sendolin
