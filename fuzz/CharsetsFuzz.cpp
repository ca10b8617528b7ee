// Text of any bytes through the charset conversions: whatever is read as
// code page 1252 is valid UTF-8; valid UTF-8 survives decoding and encoding
// again; the narrowest wire charset holds the text, and UTF-8 or ASCII text
// goes out as it stands.
#include "FuzzCheck.h"
#include "mail/TextCharset.h"
#include "platform/Charsets.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sendolin::platform;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(IsValidUtf8(Cp1252ToUtf8(bytes)));

    const std::u32string codePoints = DecodeUtf8(bytes);
    std::string again;
    for (const char32_t codePoint : codePoints)
        AppendUtf8(again, codePoint);
    FUZZ_CHECK(IsValidUtf8(again));
    if (!IsValidUtf8(bytes))
        return 0;
    FUZZ_CHECK(again == bytes);

    size_t characters = 0;
    for (size_t pos = 0; pos < bytes.size(); pos += Utf8CharacterLength(bytes, pos))
        ++characters;
    FUZZ_CHECK(characters == codePoints.size());

    const sendolin::CharsetText wire = sendolin::ToNarrowestCharset(bytes);
    FUZZ_CHECK(ConvertFromUtf8(bytes, wire.Charset) == wire.Bytes);
    if (wire.Charset == "UTF-8")
        FUZZ_CHECK(wire.Bytes == bytes);
    if (wire.Charset == "ISO-8859-1")
        FUZZ_CHECK(wire.Bytes.size() == codePoints.size());
    return 0;
}
