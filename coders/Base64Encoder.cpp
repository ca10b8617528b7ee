#include "coders/Base64Encoder.h"

#include <cstring>

namespace sendolin {

namespace {

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

Base64Encoder::Base64Encoder() : ThreeToFourCoder(Base64Alphabet) {}

void Base64Encoder::CodeFullBuffer()
{
    // The buffer size need not be a multiple of three (the default 4096 is
    // not); "=" may only end the whole output, so an unfinished group waits
    // at the start of the buffer for the bytes that complete it.
    const std::uint32_t size = BufferSize();
    const std::uint32_t groups = size / 3;
    const std::uint32_t carried = size % 3;
    EmitCodedInPlace(4 * std::size_t{groups}, [&](char* out) { EncodeWholeGroups(Buffer(), groups, out); });
    std::memmove(Buffer(), Buffer() + 3 * groups, carried);
    SetBufferedCount(carried);
}

void Base64Encoder::CodeRemainder()
{
    const std::uint32_t count = BufferedCount();
    if (count == 0)
        return;
    const std::size_t length = CodedLength(count);
    EmitCodedInPlace(length, [&](char* out) {
        EncodeFinalGroups(std::string_view(Buffer(), count), out);
        // RFC 2045, section 6.8: a final group of one byte ends in "==", of
        // two bytes in "=".
        const std::size_t fill = (3 - count % 3) % 3;
        std::memset(out + length - fill, '=', fill);
    });
    SetBufferedCount(0);
}

void Base64Encoder::CodePieces(std::string_view input, std::size_t pieceSize, std::string& out)
{
    // A piece of whole groups that fits in the buffer is one coded text
    // without "=" fill, so each one is coded in place; buffered bytes, a
    // piece that ends within a group or one that fills the buffer take the
    // general way.
    if (BufferedCount() != 0 || pieceSize == 0 || pieceSize % 3 != 0 || pieceSize >= BufferSize()) {
        Coder::CodePieces(input, pieceSize, out);
        return;
    }
    const std::size_t pieces = input.size() / pieceSize;
    const std::size_t groups = pieceSize / 3;
    const std::string_view lineEnd = AppendsLineEnd() ? kLineEnd : std::string_view();
    const std::size_t codedPiece = 4 * groups + lineEnd.size();
    std::size_t at = out.size();
    out.resize(at + pieces * codedPiece);
    for (std::size_t i = 0; i != pieces; ++i, at += codedPiece) {
        EncodeWholeGroups(input.data() + i * pieceSize, groups, out.data() + at);
        lineEnd.copy(out.data() + at + 4 * groups, lineEnd.size());
    }
    Coder::CodePieces(input.substr(pieces * pieceSize), pieceSize, out);
}

std::string EncodeTextBase64(std::string_view text)
{
    Base64Encoder encoder;
    // A text longer than the buffer is partly coded by FeedInput already.
    std::string coded = encoder.FeedInput(text);
    coded += encoder.FinishInput();
    return coded;
}

} // namespace sendolin
