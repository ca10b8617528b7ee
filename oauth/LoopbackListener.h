// The end of a browser sign-in (RFC 8252 section 7.3): a port on 127.0.0.1
// that the system picks, where the browser brings the authorization code.
// The listener takes requests until one carries the answer of this sign-in,
// answers it with a short German page, and closes.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace sendolin::oauth {

// What the provider sent back through the browser (RFC 6749 section 4.1.2):
// a code, or an error code with its description.
struct AuthorizationAnswer {
    std::string code;
    std::string error;
    std::string errorDescription;
};

class LoopbackListener {
public:
    // Listens on 127.0.0.1; raises OAuthError when no port can be had.
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return port_; }

    // "http://127.0.0.1:<port>", the redirect_uri of the authorization request.
    std::string RedirectUri() const;

    // Waits for the answer that carries the expected state; the first one
    // ends the wait. Every other request (a browser's request for its icon,
    // another path, an answer with another state or none, which may come
    // from anyone on the computer: RFC 6749 section 10.12) gets "400" and
    // the wait goes on. A few connections are held at a time, each for a
    // few seconds only. The end of the time limit raises OAuthError.
    AuthorizationAnswer WaitForAnswer(std::string_view expectedState, std::chrono::milliseconds timeLimit);

private:
    int socket_ = -1;
    int port_ = 0;
};

} // namespace sendolin::oauth
