#include "oauth/HttpClient.h"

#include "oauth/Encoding.h"
#include "oauth/HttpsModule.h"
#include "oauth/LoopbackUrl.h"
#include "oauth/OAuthError.h"
#include "platform/Text.h"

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
        throw OAuthError("Die Adresse „" + url + "“ ist ungültig.");
    throw OAuthError("Der Dienst muss über https erreichbar sein; „" + url +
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
    const std::string body = EncodeForm(fields);
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = body;
    return Send(request);
}

HttpResponse HttpClient::Send(const HttpRequest& request) const
{
    RequireSecureUrl(request.url);
    const std::string host = HostOf(request.url);
    if (request.method != "GET" && request.method != "POST" && request.method != "PUT")
        throw OAuthError("Die Anfrage an " + host + " lässt sich nicht vorbereiten.");
    // A line break would end the field and start another; the value is
    // never named, as it may be a token.
    for (const auto& [name, value] : request.headers)
        if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            throw OAuthError("Die Anfrage an " + host + " lässt sich nicht vorbereiten: das Kopffeld „" +
                             (name.find_first_of("\r\n") == std::string::npos ? name : std::string("?")) +
                             "“ ist ungültig.");
    return Https().send(request, host, options_);
}

std::string HttpResponse::Header(std::string_view name) const
{
    for (const auto& [field, value] : headers)
        if (platform::SameText(field, name))
            return value;
    return {};
}

} // namespace sendolin::oauth
