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

std::string EncodeTextBase64(std::string_view text)
{
    Base64Encoder encoder;
    // A text longer than the buffer is partly coded by FeedInput already.
    std::string coded = encoder.FeedInput(text);
    coded += encoder.FinishInput();
    return coded;
}

} // namespace sendolin
