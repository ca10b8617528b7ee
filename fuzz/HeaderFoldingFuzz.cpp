// Header fields of any value: written folded and read back joined.
#include "FuzzCheck.h"
#include "mail/HeaderFields.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int width = input.ConsumeIntegralInRange(0, 200);
    const std::string breakChars = input.ConsumeRandomLengthString(4);
    const std::string value = input.ConsumeRandomLengthString(2000);
    const std::string line = input.ConsumeRemainingBytesAsString();

    static_cast<void>(sendolin::HeaderFields::FoldText(line, "\r\n ", breakChars, width));

    sendolin::HeaderFields fields;
    fields.WriteValue("Subject", value);
    fields.WriteValue("X-Folded", line);
    static_cast<void>(fields.ReadValue("Subject"));
    fields.WriteValue("Subject", "");
    FUZZ_CHECK(fields.ReadValue("Subject").empty());
    return 0;
}
