#include "compose/OAuthLogin.h"

#include "compose/LoginSecrets.h"
#include "compose/Settings.h"
#include "oauth/OAuthError.h"
#include "oauth/SignIn.h"

namespace sendolin {

namespace {

oauth::OAuthSettings OAuthSettingsOf(const Settings& settings, const LoginSecrets& secrets)
{
    if (!settings.oauth)
        throw Error("Für die Anmeldung mit OAuth 2.0 fehlt in den Einstellungen der "
                    "Anbieter (Abschnitt [OAuth2], Eintrag Provider).",
                    FailureKind::Configuration);
    oauth::OAuthSettings result = *settings.oauth;
    result.clientSecret = secrets.ClientSecret(settings);
    return result;
}

oauth::HttpOptions HttpOptionsOf(const Settings& settings)
{
    oauth::HttpOptions options;
    options.caFile = settings.caFile;
    return options;
}

// The sign-in's messages are UTF-8; the program's are ANSI.
template <class Step>
auto InProgramText(Step&& step) -> decltype(step())
{
    try {
        return step();
    } catch (const oauth::OAuthError& e) {
        throw Error(e.Message(), e.Kind());
    }
}

} // namespace

OAuthLogin::OAuthLogin(const Settings& settings, LoginSecrets& secrets)
    : oauth_(OAuthSettingsOf(settings, secrets)),
      http_(HttpOptionsOf(settings)),
      tokens_(oauth_, LoginSecrets::AccountOf(settings), secrets.Tokens(), http_, secrets.TokensLockFile())
{}

void OAuthLogin::SignIn(const oauth::SignInOptions& options)
{
    InProgramText([&] { tokens_.Keep(oauth::SignIn(oauth_, http_, options)); });
}

std::string OAuthLogin::AccessToken()
{
    return InProgramText([&] { return tokens_.AccessToken(); });
}

void OAuthLogin::Refused(const std::string& accessToken)
{
    InProgramText([&] { tokens_.Refused(accessToken); });
}

} // namespace sendolin
