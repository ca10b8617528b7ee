// The base64 encoder fed in pieces of any size, with any buffer size, gives
// the same text as the whole input coded at once.
#include "CodeInPieces.h"
#include "FuzzCheck.h"
#include "coders/Base64Encoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    sendolin::Base64Encoder encoder;
    const auto [whole, coded] = CodeInPieces(input, encoder);
    FUZZ_CHECK(coded == sendolin::EncodeTextBase64(whole));
    FUZZ_CHECK(coded.size() == (whole.size() + 2) / 3 * 4);
    return 0;
}
