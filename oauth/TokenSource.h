// The access token for sending. It keeps the sign-in's tokens in a secret
// store: the refresh token, and the last access token with its end, so that
// one token serves several sends. A token that ends within a minute counts
// as ended and is renewed: with the refresh token after a user's sign-in,
// with the application's secret for client credentials. Runs in parallel
// (several processes, each with its own source) renew one at a time, under a
// lock file: a provider that takes each refresh token only once must never
// see one token twice, and the runs that waited take the token the first one
// stored.
#pragma once

#include "oauth/HttpClient.h"
#include "oauth/OAuthSettings.h"
#include "oauth/TokenSet.h"
#include "platform/SecretStore.h"

#include <optional>
#include <string>

namespace sendolin::oauth {

class TokenSource {
public:
    // The secrets are stored under the account (for instance the sign-in's
    // e-mail address). Every run that shares the store names the same lock
    // file (FileLock). The store and the client must outlive the source.
    TokenSource(OAuthSettings settings, std::string account, platform::SecretStore& store, const HttpClient& http,
                std::string lockFile);

    // A valid access token. Raises SignInRequiredError when there is no
    // sign-in to renew or the provider refuses it (the stored one is then
    // forgotten), OAuthError for other failures.
    std::string AccessToken();

    // A service refused the access token: while it is still the stored one
    // it is forgotten, so that the next AccessToken renews it (under the
    // lock; a parallel run may have renewed it already).
    void Refused(const std::string& accessToken);

    // Keeps the tokens of a new sign-in (under the lock).
    void Keep(const TokenSet& tokens);

    // Forgets the stored sign-in (signing out; under the lock).
    void Forget();

    // The kinds of secrets in the store.
    static constexpr const char* kRefreshTokenKind = "RefreshToken";
    static constexpr const char* kAccessTokenKind = "AccessToken";

private:
    // The stored access token while it outlasts a send.
    std::optional<std::string> StoredAccessToken() const;
    // New tokens from the provider; called under the lock.
    TokenSet Renew();
    void Store(const TokenSet& tokens);

    OAuthSettings settings_;
    std::string account_;
    platform::SecretStore& store_;
    const HttpClient& http_;
    std::string lockFile_;
};

} // namespace sendolin::oauth
