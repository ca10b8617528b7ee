// Header fields of any value: written folded, with no line break but the
// folds, and read back joined.
#include "FuzzCheck.h"
#include "mail/HeaderFields.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const size_t width = input.ConsumeIntegralInRange<size_t>(0, 200);
    const std::string value = input.ConsumeRandomLengthString(2000);
    const std::string line = input.ConsumeRemainingBytesAsString();

    static_cast<void>(sendolin::HeaderFields::FoldText(line, width));

    sendolin::HeaderFields fields;
    fields.WriteValue("Subject", value);
    fields.WriteValue("X-Folded", line);
    // Every line is a field of its own or continues one: no CR or LF inside.
    for (const std::string& folded : fields.Lines())
        FUZZ_CHECK(folded.find_first_of("\r\n") == std::string::npos);
    static_cast<void>(fields.ReadValue("Subject"));
    fields.WriteValue("Subject", "");
    FUZZ_CHECK(fields.ReadValue("Subject").empty());
    return 0;
}
