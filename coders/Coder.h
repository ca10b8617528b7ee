// The coder framework: a coder takes input in pieces, keeps it in a fixed-size
// buffer, codes a full buffer as soon as it fills and whatever is left when
// the input is complete, and queues the coded text until the caller takes it.
// Coder is the base of every coder and also the pass-through coder, whose
// output is its input unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

class Coder {
public:
    Coder();
    virtual ~Coder() = default;
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;

    // Takes one piece of input of any length. Every time the buffer fills it
    // is coded at once, so the result holds the coded text of those full
    // buffers, and is empty while none filled.
    std::string FeedInput(std::string_view piece);

    // Codes what is buffered and returns all coded text not yet taken. The
    // coder is then ready for new input.
    std::string FinishInput();

    // Codes input as a run of pieces of pieceSize bytes (the last one may be
    // shorter), each one completed on its own as FeedInput and FinishInput
    // would, and appends the coded text to out. A whole block of pieces
    // takes one call and no text of its own for every piece.
    virtual void CodePieces(std::string_view input, std::size_t pieceSize, std::string& out);

    // Codes the line and CR LF as one input, completed as FeedInput and
    // FinishInput would, and appends the coded text to out: a text of many
    // lines takes no text of its own for each line.
    virtual void CodeLine(std::string_view line, std::string& out);

    // Sets how many buffered bytes make the buffer full and drops buffered
    // input. The storage only grows. A coder needs a few bytes to code a full
    // buffer at all, so smaller sizes are raised to SmallestBufferSize().
    void ResizeBuffer(std::uint32_t size);

    // With this on, every coded text queued gets CR LF appended.
    void SetAppendLineEnd(bool on) noexcept { appendLineEnd_ = on; }

protected:
    static constexpr std::uint32_t DefaultBufferSize = 4096;
    static constexpr std::string_view kLineEnd = "\r\n";

    // Codes the whole buffer (BufferSize() bytes) and empties it. A coder may
    // keep a few bytes that it cannot code yet at the start of the buffer, as
    // long as fewer than BufferSize() remain.
    virtual void CodeFullBuffer();
    // Codes the buffered bytes at the end of the input, finishing any partial
    // unit, and empties the buffer.
    virtual void CodeRemainder();
    virtual std::uint32_t SmallestBufferSize() const noexcept { return 1; }

    bool AppendsLineEnd() const noexcept { return appendLineEnd_; }

    // Queues coded text (with CR LF appended when AppendLineEnd is on).
    void EmitCoded(std::string_view text);
    // Queues coded text of length characters that write(char* out) puts in
    // place, sparing a coder a text of its own and a copy for every entry.
    template <class Writer>
    void EmitCodedInPlace(std::size_t length, Writer&& write);

    char* Buffer() noexcept { return buffer_.data(); }
    std::uint32_t BufferSize() const noexcept { return bufferSize_; }
    std::uint32_t BufferedCount() const noexcept { return bufferedCount_; }
    void SetBufferedCount(std::uint32_t count) noexcept { bufferedCount_ = count; }
    // Changes the size without touching the buffered bytes; the caller makes
    // sure that the storage is large enough.
    void SetBufferSize(std::uint32_t size) noexcept { bufferSize_ = size; }

private:
    // Buffers the piece, coding every buffer that fills.
    void Take(std::string_view piece);
    // All queued text joined into one, the queue emptied.
    std::string TakeOutput();
    // Appends all queued text to out and empties the queue.
    void AppendOutput(std::string& out);
    std::string& PushEntry();

    bool appendLineEnd_ = false;
    std::uint32_t bufferSize_ = DefaultBufferSize;
    std::uint32_t bufferedCount_ = 0;
    std::string buffer_;

    // The queue is queue_[0, queued_). Slots beyond it keep their capacity,
    // so a coder fed piece by piece reuses its entries instead of allocating
    // one for every piece.
    std::vector<std::string> queue_;
    std::size_t queued_ = 0;
};

template <class Writer>
void Coder::EmitCodedInPlace(std::size_t length, Writer&& write)
{
    // A reused entry mostly has the right size already, so that resizing it
    // neither allocates nor clears.
    const std::size_t lineEndLength = appendLineEnd_ ? kLineEnd.size() : 0;
    std::string& text = PushEntry();
    text.resize(length + lineEndLength);
    write(text.data());
    kLineEnd.copy(text.data() + length, lineEndLength);
}

} // namespace sendolin
