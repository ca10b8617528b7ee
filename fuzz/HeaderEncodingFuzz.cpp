// Header text of any bytes: what goes on the wire is 7-bit.
#include "FuzzCheck.h"
#include "mail/HeaderEncoding.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void CheckSevenBit(std::string_view out)
{
    for (const char c : out)
        FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const sendolin::HeaderCharset charset = sendolin::ChooseHeaderCharset();
    CheckSevenBit(sendolin::EncodeHeaderText(text, "", charset));
    CheckSevenBit(sendolin::EncodeHeaderText(text, sendolin::AddressSpecials, charset));
    return 0;
}
