#include "oauth/HttpClient.h"

#include "oauth/Encoding.h"
#include "oauth/HttpsModule.h"
#include "oauth/LoopbackUrl.h"
#include "oauth/OAuthError.h"

namespace sendolin::oauth {

HttpClient::HttpClient(HttpOptions options) : options_(std::move(options))
{
    Https().initialize();
}

void HttpClient::RequireSecureUrl(const std::string& url)
{
    if (IsLoopbackHttpUrl(url))
        return;
    const UrlParts parsed = Https().parseUrl(url);
    if (parsed.scheme == "https")
        return;
    if (parsed.scheme.empty())
        throw OAuthError("Die Adresse „" + url + "“ des Anmeldedienstes ist ungültig.");
    throw OAuthError("Der Anmeldedienst muss über https erreichbar sein; „" + url +
                     "“ wäre unverschlüsselt und wird nicht verwendet.");
}

std::string HttpClient::HostOf(const std::string& url)
{
    return Https().parseUrl(url).host;
}

std::string HttpClient::EncodeForm(const FormFields& fields)
{
    std::string encoded;
    for (const auto& [name, value] : fields) {
        if (!encoded.empty())
            encoded += '&';
        encoded += PercentEncode(name) + "=" + PercentEncode(value);
    }
    return encoded;
}

HttpResponse HttpClient::PostForm(const std::string& url, const FormFields& fields) const
{
    RequireSecureUrl(url);
    return Https().postForm(url, HostOf(url), EncodeForm(fields), options_);
}

} // namespace sendolin::oauth
