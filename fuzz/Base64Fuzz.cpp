// The base64 encoder fed in pieces of any size, with any buffer size, gives
// the same text as the whole input coded at once.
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
    encoder.ResizeBuffer(input.ConsumeIntegralInRange<uint32_t>(0, 300));
    std::string whole;
    std::string coded;
    while (input.remaining_bytes() > 0) {
        const std::string piece = input.ConsumeRandomLengthString(500);
        whole += piece;
        coded += encoder.FeedInput(piece);
    }
    coded += encoder.FinishInput();
    FUZZ_CHECK(coded == sendolin::EncodeTextBase64(whole));
    FUZZ_CHECK(coded.size() == (whole.size() + 2) / 3 * 4);
    return 0;
}
