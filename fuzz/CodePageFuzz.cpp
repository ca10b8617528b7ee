// Text of any bytes through the code page's conversions: under code page 1252
// every byte survives the way to UTF-8 and back; the text of a file handed in
// by the user comes out whatever its bytes.
#include "FuzzCheck.h"
#include "platform/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sendolin::platform;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = AnsiToUtf8(bytes);
    if (AnsiCodePage() == 1252)
        FUZZ_CHECK(AnsiFromUtf8(utf8) == bytes);
    static_cast<void>(AnsiFromUtf8(bytes));
    static_cast<void>(UserTextToAnsi(bytes));
    for (size_t i = 0; i < size; ++i)
        static_cast<void>(IsLeadByte(data[i]));
    return 0;
}
