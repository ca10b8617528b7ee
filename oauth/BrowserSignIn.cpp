#include "oauth/BrowserSignIn.h"

#include "oauth/Encoding.h"
#include "oauth/LoopbackListener.h"
#include "oauth/OAuthError.h"
#include "oauth/Pkce.h"
#include "oauth/TokenEndpoint.h"

namespace sendolin::oauth {

TokenSet SignInWithBrowser(const OAuthSettings& settings, const HttpClient& http, const SignInOptions& options)
{
    const TokenEndpoint endpoint(settings, http);
    RequireSetting(settings.authorizeUrl, "AuthorizeUrl");
    // The code travels through this address; it must not pass unencrypted.
    HttpClient::RequireSecureUrl(settings.authorizeUrl);

    LoopbackListener listener;
    const Pkce pkce = Pkce::Generate();
    // Binds the answer to this sign-in (RFC 6749 section 10.12).
    const std::string state = RandomUrlSafeText(24);
    FormFields query = {
        {"response_type", "code"}, {"client_id", settings.clientId},   {"redirect_uri", listener.RedirectUri()},
        {"state", state},          {"code_challenge", pkce.challenge}, {"code_challenge_method", "S256"}};
    if (!settings.scope.empty())
        query.emplace_back("scope", settings.scope);
    const char separator = settings.authorizeUrl.find('?') == std::string::npos ? '?' : '&';
    const std::string address = settings.authorizeUrl + separator + HttpClient::EncodeForm(query);

    auto say = [&options](const std::string& line) {
        if (options.OnStatus)
            options.OnStatus(line);
    };
    say("Bitte melden Sie sich im Browser bei " + settings.ProviderName() +
        " an. Öffnet sich kein Browser, rufen Sie diese Adresse auf: " + address);
    if (!options.openBrowser || !options.openBrowser(address))
        say("Der Browser ließ sich nicht öffnen; bitte rufen Sie die Adresse selbst auf.");

    const AuthorizationAnswer answer = listener.WaitForAnswer(state, options.browserTimeLimit);
    if (answer.error == "access_denied")
        throw OAuthError("Die Anmeldung bei " + settings.ProviderName() + " wurde im Browser abgelehnt.");
    if (!answer.error.empty())
        throw OAuthError(endpoint.FailureText({answer.error, answer.errorDescription}));

    say("Anmeldung bestätigt; Sendolin holt die Zugangsdaten ab.");
    return endpoint.Exchange({{"grant_type", "authorization_code"},
                              {"code", answer.code},
                              {"redirect_uri", listener.RedirectUri()},
                              {"code_verifier", pkce.verifier}});
}

} // namespace sendolin::oauth
