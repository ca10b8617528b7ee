// The quoted-printable transfer encoding of RFC 2045, section 6.7: printable
// ASCII stays readable, every other byte becomes "=" and two uppercase
// hexadecimal digits, line breaks (CR LF) stay line breaks, and longer lines
// are cut into soft lines ending in "=" so that none exceeds 76 characters.
#pragma once

#include "coders/Coder.h"

#include <memory>
#include <string>
#include <string_view>

namespace sendolin {

class QuotedPrintableEncoder : public Coder {
public:
    // A line without CR or LF, with nothing buffered before it, is coded
    // straight into out.
    void CodeLine(std::string_view line, std::string& out) override;

protected:
    // Codes the full buffer; a CR at its end waits in the buffer for the byte
    // that decides whether it starts a line break.
    void CodeFullBuffer() override;
    // Codes the rest and queues the unfinished line without a line end.
    void CodeRemainder() override;
    // A buffer of one byte could hold nothing but a waiting CR.
    std::uint32_t SmallestBufferSize() const noexcept override { return 2; }

private:
    // Adds encoded text to the unfinished line and queues every line that is
    // complete, and every soft line that the unfinished one already gives.
    void FlushLines(std::string_view text);
    void QueueLine(std::string_view line, std::string_view lineEnd);
    std::size_t QueueSoftLines(std::string_view text);
    // Storage for a line coded by CodeLine, at least as much as lineSize
    // bytes may take.
    char* LineScratch(std::size_t lineSize);

    std::string pending_; // encoded text of a line whose end has not come yet
    // Scratch texts, reused so that their capacity stays.
    std::string coded_;
    std::string line_;
    std::unique_ptr<char[]> lineScratch_;
    std::size_t lineScratchSize_ = 0;
};

} // namespace sendolin
