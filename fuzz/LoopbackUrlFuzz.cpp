// Any address as a plain-http address of this computer: one that the
// loopback rule takes is one that libcurl, too, reads as http to 127.0.0.1,
// [::1] or localhost, and one where a browser's host (what stands before
// the first "/", "\", "?" or "#", after any "@") is one of those as well.
#include "FuzzCheck.h"
#include "oauth/HttpsModule.h"
#include "oauth/LoopbackUrl.h"
#include "platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool IsLoopbackHost(std::string_view host)
{
    return host == "127.0.0.1" || host == "[::1]" || sendolin::platform::SameText(host, "localhost");
}

// The host as the WHATWG URL parser finds it in a special scheme's address
// after "//": the authority ends at "/", "\", "?" or "#", and the host
// follows the last "@"; the port goes.
std::string_view BrowserHost(std::string_view afterSlashes)
{
    std::string_view authority = afterSlashes.substr(0, afterSlashes.find_first_of("/\\?#"));
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    const size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && authority.back() != ']')
        authority = authority.substr(0, colon);
    return authority;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    if (!sendolin::oauth::IsLoopbackHttpUrl(url))
        return 0;
    FUZZ_CHECK(IsLoopbackHost(BrowserHost(std::string_view(url).substr(7))));
    const sendolin::oauth::UrlParts parsed = sendolin::oauth::Https().parseUrl(url);
    FUZZ_CHECK(parsed.scheme.empty() || parsed.scheme == "http");
    FUZZ_CHECK(parsed.scheme.empty() || IsLoopbackHost(parsed.host));
    return 0;
}
