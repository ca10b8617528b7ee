#include "smtp/SaslOAuth.h"

#include "coders/Base64Encoder.h"

namespace sendolin {

namespace {

constexpr char kSeparator = '\x01';

std::string SaslName(std::string_view user)
{
    std::string escaped;
    for (const char c : user) {
        if (c == ',')
            escaped += "=2C";
        else if (c == '=')
            escaped += "=3D";
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

std::string XOAuth2InitialResponse(std::string_view user, std::string_view accessToken)
{
    std::string response = "user=" + std::string(user) + kSeparator + "auth=Bearer " + std::string(accessToken);
    response += kSeparator;
    response += kSeparator;
    return EncodeTextBase64(response);
}

std::string OAuthBearerInitialResponse(std::string_view user, std::string_view host, int port,
                                       std::string_view accessToken)
{
    std::string response = "n,a=" + SaslName(user) + "," + kSeparator + "host=" + std::string(host) + kSeparator +
                           "port=" + std::to_string(port) + kSeparator + "auth=Bearer " + std::string(accessToken);
    response += kSeparator;
    response += kSeparator;
    return EncodeTextBase64(response);
}

} // namespace sendolin
