// Any bytes sent to the sign-in's loopback port as a request: the first
// line is read into a path and decoded query parameters or refused, and
// percent-decoding takes back what percent-encoding made of any text.
#include "FuzzCheck.h"
#include "oauth/Encoding.h"
#include "oauth/RedirectRequest.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (const auto request = sendolin::oauth::ParseRedirectRequest(bytes)) {
        const std::string_view line = bytes.substr(0, bytes.find("\r\n"));
        FUZZ_CHECK(line.starts_with("GET /"));
        FUZZ_CHECK(request->path.starts_with('/'));
        FUZZ_CHECK(request->path.find_first_of(" ?") == std::string::npos);
        FUZZ_CHECK(request->path.size() < line.size());
        for (const auto& [name, value] : request->query)
            FUZZ_CHECK(name.size() + value.size() < line.size());
    }

    const std::string decoded = sendolin::oauth::PercentDecode(bytes);
    FUZZ_CHECK(decoded.size() <= bytes.size());
    FUZZ_CHECK(sendolin::oauth::PercentDecode(sendolin::oauth::PercentEncode(bytes)) == bytes);
    return 0;
}
