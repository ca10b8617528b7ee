// Text of any bytes through the code page's conversions: whatever is read as
// the code page, or as the text of a file the user hands in, is valid UTF-8,
// and a file that is valid UTF-8 is taken as it stands (without a byte-order
// mark).
#include "FuzzCheck.h"
#include "platform/Charsets.h"
#include "platform/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sendolin::platform;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(IsValidUtf8(AnsiToUtf8(bytes)));
    const std::string text = UserTextToUtf8(std::string(bytes));
    FUZZ_CHECK(IsValidUtf8(text));
    if (IsValidUtf8(bytes) && !bytes.starts_with("\xEF\xBB\xBF"))
        FUZZ_CHECK(text == bytes);
    return 0;
}
