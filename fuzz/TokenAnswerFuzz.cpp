// A provider that answers a token request or a device authorization with any
// status and any bytes: the answer is read into tokens, a refusal or the
// program's own error, and whatever it says stays within bounds: tokens of
// at most 16 KB, a lifetime of at most a day, a refusal's description
// without control characters and short, a device flow's interval of 1 to 60
// seconds and a lifetime within the flow's limit.
#include "FuzzCheck.h"
#include "oauth/DeviceSignIn.h"
#include "oauth/OAuthError.h"
#include "oauth/StoredToken.h"
#include "oauth/TokenEndpoint.h"
#include "platform/Charsets.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace {

using namespace std::chrono_literals;
using sendolin::oauth::HttpResponse;

// The secret that the request carried: echoed back, it must not come out.
constexpr const char* kSecret = "s3cr3t-refresh-token";

bool HasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

void ReadTokens(const HttpResponse& response)
{
    const auto requestedAt = std::chrono::system_clock::time_point(1'700'000'000s);
    const sendolin::oauth::FormFields sent = {{"grant_type", "refresh_token"}, {"refresh_token", kSecret}};
    try {
        const auto answer = sendolin::oauth::ReadTokenAnswer(response, sent, "provider.example", requestedAt);
        if (const auto* tokens = std::get_if<sendolin::oauth::TokenSet>(&answer)) {
            FUZZ_CHECK(!tokens->accessToken.empty());
            FUZZ_CHECK(tokens->accessToken.size() <= sendolin::oauth::kMaxTokenBytes);
            FUZZ_CHECK(tokens->refreshToken.size() <= sendolin::oauth::kMaxTokenBytes);
            FUZZ_CHECK(tokens->expiresAt >= requestedAt);
            FUZZ_CHECK(tokens->expiresAt <= requestedAt + sendolin::oauth::kLongestTokenLifetime);
            return;
        }
        const auto& refusal = std::get<sendolin::oauth::TokenRefusal>(answer);
        FUZZ_CHECK(!refusal.error.empty());
        FUZZ_CHECK(refusal.error.find(kSecret) == std::string::npos);
        FUZZ_CHECK(refusal.description.find(kSecret) == std::string::npos);
        FUZZ_CHECK(!HasControl(refusal.description));
        FUZZ_CHECK(refusal.description.size() <= 200 + std::string_view("…").size());
        FUZZ_CHECK(sendolin::platform::IsValidUtf8(refusal.description));
    } catch (const sendolin::oauth::OAuthError& error) {
        FUZZ_CHECK(error.Message().find(kSecret) == std::string::npos);
        FUZZ_CHECK(!HasControl(error.Message()));
    }
}

void ReadDevice(const HttpResponse& response, std::chrono::seconds limit)
{
    try {
        const auto authorization = sendolin::oauth::ReadDeviceAuthorization(response, "provider.example", limit);
        FUZZ_CHECK(authorization.interval >= 1s && authorization.interval <= 60s);
        FUZZ_CHECK(authorization.lifetime <= limit);
        FUZZ_CHECK(authorization.lifetime > 0s || limit == 0s);
        FUZZ_CHECK(!authorization.deviceCode.empty() && !authorization.userCode.empty());
        FUZZ_CHECK(authorization.deviceCode.size() <= sendolin::oauth::kMaxTokenBytes);
    } catch (const sendolin::oauth::OAuthError& error) {
        FUZZ_CHECK(!HasControl(error.Message()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool device = input.ConsumeBool();
    HttpResponse response;
    response.status = input.ConsumeBool() ? 200 : input.ConsumeIntegralInRange<long>(100, 599);
    const auto limit = std::chrono::seconds(input.ConsumeIntegralInRange<int>(0, 900));
    response.body = input.ConsumeRemainingBytesAsString();
    if (device)
        ReadDevice(response, limit);
    else
        ReadTokens(response);
    return 0;
}
