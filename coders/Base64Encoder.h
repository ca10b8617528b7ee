// The base64 transfer encoding of RFC 2045, section 6.8. The encoder never
// breaks lines itself: each completion of the input gives one unbroken coded
// text, so the caller decides the line length by the size of the pieces it
// completes (57 bytes give the 76-character lines of the RFC).
#pragma once

#include "coders/ThreeToFourCoder.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sendolin {

class Base64Encoder : public ThreeToFourCoder {
public:
    Base64Encoder();

    // Whole pieces of whole groups are coded straight into out.
    void CodePieces(std::string_view input, std::size_t pieceSize, std::string& out) override;

protected:
    // Codes the whole groups of the full buffer, without "=" fill, and keeps
    // the one or two bytes of an unfinished group for the next buffer.
    void CodeFullBuffer() override;
    // Codes the buffered bytes with "=" fill; queues nothing when none wait.
    void CodeRemainder() override;
    // A full buffer must hold at least one whole group.
    std::uint32_t SmallestBufferSize() const noexcept override { return 3; }
};

// The base64 form of text on one line, with "=" fill only at its end and no
// line end; an empty text gives an empty text.
std::string EncodeTextBase64(std::string_view text);

} // namespace sendolin
