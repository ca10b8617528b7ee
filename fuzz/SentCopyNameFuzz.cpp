// The file name of a sent copy from a subject of any bytes: it lies in the
// sent-objects folder (no path separator, no name of dots), holds nothing a
// file system refuses, starts with the time and ends in ".eml", stays short,
// and cuts no UTF-8 character of a valid subject.
#include "FuzzCheck.h"
#include "compose/SentCopy.h"
#include "platform/Charsets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view subject(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kStamp = "2024-12-24 14-05-09 ";
    const std::string name = sendolin::SentCopyFileName({2024, 12, 24, 14, 5, 9}, subject);

    FUZZ_CHECK(name.starts_with(kStamp) && name.ends_with(".eml"));
    const std::string_view middle = std::string_view(name).substr(kStamp.size(), name.size() - kStamp.size() - 4);
    FUZZ_CHECK(!middle.empty() && middle.size() <= 120);
    FUZZ_CHECK(middle.front() != ' ' && middle.front() != '.' && middle.back() != ' ' && middle.back() != '.');
    FUZZ_CHECK(std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
    }));
    if (sendolin::platform::IsValidUtf8(subject))
        FUZZ_CHECK(sendolin::platform::IsValidUtf8(name));
    return 0;
}
