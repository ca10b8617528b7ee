/*
 * Tests the listener that receives the browser's redirect, from both ends at once. WaitForAnswer
 * runs on a second thread while the test plays the browser over plain sockets; the sign-in's
 * answer comes back through the future and the page through the socket. The test connects without
 * waiting for that thread to start, so the port has to accept connections from the listener's
 * construction on. Requests that do not belong to the sign-in get a 400 and leave the wait
 * running.
 */
#include "oauth/LoopbackListener.h"
#include "oauth/OAuthError.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <memory>
#include <vector>

namespace sendolin::oauth {
namespace {

using namespace std::chrono_literals;

// A browser's connection to the listener.
class BrowserConnection {
public:
    // Connects at once and sends nothing, so an object that is merely constructed is a silent
    // connection.
    explicit BrowserConnection(int port)
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect to the listener");
    }
    ~BrowserConnection() { ::close(socket_); }

    // Sends a GET of the target and returns the whole answer.
    std::string Get(const std::string& target)
    {
        // The empty line at the end completes the request. MSG_NOSIGNAL makes sending on a closed
        // connection return an error instead of raising SIGPIPE, which would end the test program.
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n";
        ::send(socket_, request.data(), request.size(), MSG_NOSIGNAL);
        std::string answer;
        char buffer[4096];
        // Reads until recv returns 0, which means the listener has closed the connection, or
        // fails. A listener that answered but kept the connection open would leave this loop
        // waiting.
        for (ssize_t count; (count = ::recv(socket_, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<size_t>(count));
        return answer;
    }

private:
    int socket_ = -1;
};

std::string StatusLine(const std::string& answer)
{
    // Without a line break, find gives npos and the whole text is returned; an empty answer stays
    // empty and fails the comparison.
    return answer.substr(0, answer.find("\r\n"));
}

TEST(LoopbackListenerTest, RedirectUriIsItsPortOn127001)
{
    LoopbackListener listener;
    EXPECT_GT(listener.Port(), 0);
    EXPECT_EQ(listener.RedirectUri(), "http://127.0.0.1:" + std::to_string(listener.Port()));
}

TEST(LoopbackListenerTest, WaitsPastSilentConnectionsAndOtherRequestsForTheAnswer)
{
    LoopbackListener listener;
    // The lambda holds the listener by reference. The future is declared after the listener and so
    // destroyed first, and its destructor waits for the thread, so the reference stays valid even
    // if the test ends early.
    auto waiting = std::async(std::launch::async, [&] { return listener.WaitForAnswer("s-1", 30s); });

    // A browser opens a connection ahead of need and says nothing on it,
    // and asks for its icon before the redirect arrives.
    BrowserConnection silent(listener.Port());
    EXPECT_EQ(StatusLine(BrowserConnection(listener.Port()).Get("/favicon.ico")), "HTTP/1.1 400 Bad Request");
    // The code arrives URL-encoded: %2F stands for "/" and "+" for a space, so c%2Fd+e becomes
    // "c/d e".
    const std::string page = BrowserConnection(listener.Port()).Get("/?code=c%2Fd+e&state=s-1");

    const AuthorizationAnswer answer = waiting.get();
    EXPECT_EQ(answer.code, "c/d e");
    EXPECT_EQ(answer.error, "");
    EXPECT_EQ(StatusLine(page), "HTTP/1.1 200 OK");
    EXPECT_NE(page.find("<title>Sendolin: Anmeldung abgeschlossen</title>"), std::string::npos);
}

TEST(LoopbackListenerTest, ReturnsTheProvidersError)
{
    LoopbackListener listener;
    auto waiting = std::async(std::launch::async, [&] { return listener.WaitForAnswer("s-2", 30s); });
    const std::string page =
        BrowserConnection(listener.Port()).Get("/?error=access_denied&error_description=User+declined&state=s-2");
    // A refusal by the provider is a regular answer with an empty code, not an exception; get()
    // would rethrow one.
    const AuthorizationAnswer answer = waiting.get();
    EXPECT_EQ(answer.code, "");
    EXPECT_EQ(answer.error, "access_denied");
    EXPECT_EQ(answer.errorDescription, "User declined");
    EXPECT_NE(page.find("Anmeldung nicht abgeschlossen"), std::string::npos);
}

// Anyone on the computer can reach the port: what does not carry this
// sign-in's state on the redirect's path is refused and ends nothing.
TEST(LoopbackListenerTest, IgnoresForgedAnswersAndTakesTheRealOneAfterwards)
{
    LoopbackListener listener;
    auto waiting = std::async(std::launch::async, [&] { return listener.WaitForAnswer("s-3", 30s); });
    // s-33 begins with the awaited s-3, so comparing a prefix would not do. "/?state=s-3" carries
    // the right state but neither a code nor an error, so it cannot end the wait.
    const char* forged[] = {
        "/?code=stolen&state=s-other",
        "/?code=stolen",
        "/?error=access_denied&state=s-33",
        "/?code=stolen&state=s-3&state=s-other", // two states: which one counts?
        "/callback?code=stolen&state=s-3",
        "//?code=stolen&state=s-3",
        "/?state=s-3",
        "http://127.0.0.1/?code=stolen&state=s-3",
    };
    for (const char* target : forged)
        EXPECT_EQ(StatusLine(BrowserConnection(listener.Port()).Get(target)), "HTTP/1.1 400 Bad Request") << target;

    // Here the state precedes the code, so the order of the parameters must not matter.
    const std::string page = BrowserConnection(listener.Port()).Get("/?state=s-3&code=real");
    const AuthorizationAnswer answer = waiting.get();
    EXPECT_EQ(answer.code, "real");
    EXPECT_EQ(StatusLine(page), "HTTP/1.1 200 OK");
}

// More silent connections than the process has descriptors for the listener
// (its own limit of 1,024 and the test's connections share one table): the
// listener holds a few, and the browser's request still comes through.
TEST(LoopbackListenerTest, TwoThousandSilentConnectionsDoNotShutTheBrowserOut)
{
    constexpr int kSilent = 2000;
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit before = limit;
    // Raises the soft limit to 2,200 descriptors, or to the hard limit if that is lower; below
    // 2,100 the test is skipped because its own connections would not fit.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, kSilent + 200);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < kSilent + 100)
        GTEST_SKIP() << "the hard limit of descriptors is " << limit.rlim_max;

    {
        // The inner block ends the thread and closes the connections before the old limit is
        // restored.
        LoopbackListener listener;
        auto waiting = std::async(std::launch::async, [&] { return listener.WaitForAnswer("s-5", 60s); });
        // Held by pointer so that a growing vector moves pointers; copying a connection would let
        // the old object's destructor close the shared socket.
        std::vector<std::unique_ptr<BrowserConnection>> silent;
        for (int i = 0; i < kSilent; ++i)
            silent.push_back(std::make_unique<BrowserConnection>(listener.Port()));
        const std::string page = BrowserConnection(listener.Port()).Get("/?code=c-5&state=s-5");
        EXPECT_EQ(waiting.get().code, "c-5");
        EXPECT_EQ(StatusLine(page), "HTTP/1.1 200 OK");
    }
    ::setrlimit(RLIMIT_NOFILE, &before);
}

TEST(LoopbackListenerTest, GivesUpAfterItsTimeLimit)
{
    LoopbackListener listener;
    try {
        // Runs on the test's own thread, since no browser is needed. One second also checks the
        // singular wording of the message.
        listener.WaitForAnswer("s-4", 1s);
        FAIL() << "returned";
    } catch (const OAuthError& error) {
        EXPECT_EQ(error.Message(), "Die Anmeldung im Browser wurde nicht innerhalb von einer Sekunde abgeschlossen.");
    }
}

} // namespace
} // namespace sendolin::oauth
