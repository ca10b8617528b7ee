// A media-type table of any bytes in the format of /etc/mime.types: the type
// of a file name is one word of the table (no blank, no comment) or
// application/octet-stream, never empty, whatever the name.
#include "FuzzCheck.h"
#include "platform/MediaTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool IsOneWord(std::string_view type)
{
    return !type.empty() && type.find_first_of(" \t\n\v\f\r#") == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view table(reinterpret_cast<const char*>(data), size);
    const sendolin::platform::MediaTypes types = sendolin::platform::MediaTypes::FromTable(table);
    // Names built from the table's own words, and some of no extension.
    std::string_view words = table;
    for (int i = 0; i < 8 && !words.empty(); ++i) {
        const size_t start = words.find_first_not_of(" \t\n\v\f\r");
        if (start == std::string_view::npos)
            break;
        words.remove_prefix(start);
        const size_t end = std::min(words.find_first_of(" \t\n\v\f\r"), words.size());
        const std::string word(words.substr(0, end));
        words.remove_prefix(end);
        for (const std::string& name : {"datei." + word, "/pfad/zu/DATEI." + word, word, "." + word})
            FUZZ_CHECK(IsOneWord(types.TypeOf(name)));
    }
    FUZZ_CHECK(types.TypeOf("ohne-endung") == "application/octet-stream");
    return 0;
}
