// A stored access token of any content, as a settings file edited by hand
// may hold it: it is read as a token with an end no later than a day from
// now, or as none, and what is read is written back to the same token.
#include "FuzzCheck.h"
#include "oauth/StoredToken.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace std::chrono_literals;
    const std::string_view stored(reinterpret_cast<const char*>(data), size);
    const auto now = std::chrono::system_clock::time_point(1'700'000'000s);

    const auto tokens = sendolin::oauth::DecodeStoredToken(stored, now);
    if (!tokens)
        return 0;
    FUZZ_CHECK(!tokens->accessToken.empty());
    FUZZ_CHECK(tokens->expiresAt <= now + sendolin::oauth::kLongestTokenLifetime);
    FUZZ_CHECK(tokens->expiresAt.time_since_epoch() >= 0s);
    const auto again = sendolin::oauth::DecodeStoredToken(sendolin::oauth::EncodeStoredToken(*tokens), now);
    FUZZ_CHECK(again && again->accessToken == tokens->accessToken && again->expiresAt == tokens->expiresAt);
    return 0;
}
