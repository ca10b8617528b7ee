// The coder framework: a coder takes input in pieces, keeps it in a fixed-size
// buffer, codes a full buffer as soon as it fills and whatever is left when
// the input is complete, and queues the coded text until the caller takes it.
// Coder is the base of every coder and also the pass-through coder, whose
// output is its input unchanged.
//
// Every queue entry is a text made of a kind, ";" and a payload: kind "0" is
// coded data, any other decimal number a notification of a decoder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

class Coder {
public:
    using CodedDataEvent = std::function<void(std::string_view codedData)>;
    using NotificationEvent = std::function<void(int number, std::string_view text)>;

    static constexpr std::uint32_t DefaultBufferSize = 4096;

    Coder();
    virtual ~Coder() = default;
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;

    // Takes one piece of input of any length. Every time the buffer fills it
    // is coded at once, so the result holds the output of those full buffers
    // (as TakeOutput gives it), or, with AutoFinish on, that of FinishInput.
    std::string FeedInput(std::string_view piece);

    // Codes what is buffered and returns the output as TakeOutput does. The
    // coder is then ready for new input without a Restart.
    virtual std::string FinishInput();

    // "0;" followed by all coded data waiting at the head of the queue, or the
    // notification entry at the head unchanged, or an empty text.
    virtual std::string TakeOutput();

    // The payload of one coded-data entry, without its "0;". Notifications at
    // the head are skipped with DropNotifications on; otherwise they block it
    // and an empty text is returned.
    virtual std::string TakeCodedData();

    // Drops buffered input and everything queued.
    virtual void Restart();

    virtual void AssignKey(std::string key) { key_ = std::move(key); }
    const std::string& Key() const noexcept { return key_; }

    // Sets how many buffered bytes make the buffer full and drops buffered
    // input. The storage only grows. A coder needs a few bytes to code a full
    // buffer at all, so smaller sizes are raised to SmallestBufferSize().
    virtual void ResizeBuffer(std::uint32_t size);
    std::uint32_t BufferSize() const noexcept { return bufferSize_; }
    std::uint32_t BufferedCount() const noexcept { return bufferedCount_; }

    bool AppendLineEnd() const noexcept { return appendLineEnd_; }
    void SetAppendLineEnd(bool on) noexcept { appendLineEnd_ = on; }
    bool AutoFinish() const noexcept { return autoFinish_; }
    void SetAutoFinish(bool on) noexcept { autoFinish_ = on; }
    bool DropCodedData() const noexcept { return dropCodedData_; }
    void SetDropCodedData(bool on) noexcept { dropCodedData_ = on; }
    bool DropNotifications() const noexcept { return dropNotifications_; }
    void SetDropNotifications(bool on) noexcept { dropNotifications_ = on; }

    // With UseCallbacks on, output goes to these two events instead of the
    // queue; output without an event to take it is dropped.
    bool UseCallbacks() const noexcept { return useCallbacks_; }
    void SetUseCallbacks(bool on) noexcept { useCallbacks_ = on; }
    CodedDataEvent OnCodedData;
    NotificationEvent OnNotification;

protected:
    static constexpr std::string_view CodedDataKind = "0;";
    static constexpr std::string_view LineEnd = "\r\n";

    // Codes the whole buffer (BufferSize() bytes) and empties it. A coder may
    // keep a few bytes that it cannot code yet at the start of the buffer, as
    // long as fewer than BufferSize() remain.
    virtual void CodeFullBuffer();
    // Codes the buffered bytes at the end of the input, finishing any partial
    // unit, and empties the buffer.
    virtual void CodeRemainder();
    virtual std::uint32_t SmallestBufferSize() const noexcept { return 1; }

    // Queues coded data (with CR LF appended when AppendLineEnd is on).
    void EmitCoded(std::string_view text);
    // Queues coded data of length characters that write(char* out) puts in
    // place, sparing a coder a text of its own and a copy for every entry.
    template <class Writer>
    void EmitCodedInPlace(std::size_t length, Writer&& write);
    // Queues a notification; number 0 is reserved for coded data.
    void EmitNotification(int number, std::string_view text);

    char* Buffer() noexcept { return buffer_.data(); }
    void SetBufferedCount(std::uint32_t count) noexcept { bufferedCount_ = count; }
    // Changes the size without touching the buffered bytes; the caller makes
    // sure that the storage is large enough.
    void SetBufferSize(std::uint32_t size) noexcept { bufferSize_ = size; }

private:
    bool QueueEmpty() const noexcept { return head_ == end_; }
    std::string& PushEntry();
    const std::string& Head() const { return queue_[head_]; }
    void PopHead() noexcept;
    void ClearQueue() noexcept { head_ = end_ = 0; }
    static bool IsCodedData(const std::string& entry) { return !entry.empty() && entry[0] == '0'; }
    // An entry of kind 0 always begins with "0;" (notification numbers are
    // written without leading zeros), so its payload starts at a fixed place.
    static std::string_view Payload(const std::string& codedEntry)
    {
        return std::string_view(codedEntry).substr(CodedDataKind.size());
    }

    bool appendLineEnd_ = false;
    bool autoFinish_ = false;
    bool dropCodedData_ = false;
    bool dropNotifications_ = false;
    bool useCallbacks_ = false;
    std::uint32_t bufferSize_ = DefaultBufferSize;
    std::uint32_t bufferedCount_ = 0;
    std::string buffer_;
    std::string key_;
    std::string callbackText_;  // coded data on its way to OnCodedData

    // The queue lives in queue_[head_, end_). Slots outside that range keep
    // their capacity, so a coder fed piece by piece reuses its entries
    // instead of allocating one for every piece.
    std::vector<std::string> queue_;
    std::size_t head_ = 0;
    std::size_t end_ = 0;
};

template <class Writer>
void Coder::EmitCodedInPlace(std::size_t length, Writer&& write)
{
    // The text is laid out as its queue entry: "0;", the coded data, and CR LF
    // with AppendLineEnd on. A reused entry mostly has the right size already,
    // so that resizing it neither allocates nor clears.
    const std::size_t kindLength = CodedDataKind.size();
    const std::size_t lineEndLength = appendLineEnd_ ? LineEnd.size() : 0;
    std::string& text = useCallbacks_ ? callbackText_ : PushEntry();
    text.resize(kindLength + length + lineEndLength);
    char* at = text.data();
    CodedDataKind.copy(at, kindLength);
    write(at + kindLength);
    LineEnd.copy(at + kindLength + length, lineEndLength);
    if (useCallbacks_ && OnCodedData)
        OnCodedData(std::string_view(text).substr(kindLength));
}

} // namespace sendolin
