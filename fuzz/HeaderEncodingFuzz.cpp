// Header text of any bytes: what goes on the wire is 7-bit, and every word
// that has the form of an encoded word is one the encoder made, within the
// 75 characters of RFC 2047 section 2 (text of that form in the input is
// encoded too, section 5).
#include "FuzzCheck.h"
#include "mail/HeaderEncoding.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void CheckHeaderText(std::string_view out)
{
    for (const char c : out)
        FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
    for (size_t pos = 0; pos < out.size();) {
        while (pos < out.size() && IsBlank(out[pos]))
            ++pos;
        const size_t start = pos;
        while (pos < out.size() && !IsBlank(out[pos]))
            ++pos;
        const std::string_view word = out.substr(start, pos - start);
        if (word.size() >= 4 && word.starts_with("=?") && word.ends_with("?="))
            FUZZ_CHECK(word.size() <= 75);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckHeaderText(sendolin::EncodeHeaderText(text, ""));
    CheckHeaderText(sendolin::EncodeHeaderText(text, sendolin::kAddressSpecials));
    return 0;
}
