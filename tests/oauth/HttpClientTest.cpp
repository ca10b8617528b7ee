/*
 * Checks the HTTP client from its URL rule up to whole exchanges with fake servers on this
 * computer. The rule is tested on text alone, form posts run over plain http and over TLS, and
 * general requests run over TLS with a test authority's certificate. Failures surface as
 * OAuthError with a German message, while an HTTP error status comes back as an ordinary response.
 * The servers log what they receive, so a test can show both that data arrived intact and that a
 * refused request was never sent.
 */
#include "oauth/HttpClient.h"
#include "oauth/OAuthError.h"

#include "support/FakeIdentityProvider.h"
#include "support/FakeWebService.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sendolin::oauth {
namespace {

// A host nobody can resolve: its first label is longer than DNS allows, so
// no lookup ever leaves the computer.
const std::string kUnknownHost = std::string(64, 'x') + ".example";

TEST(HttpClientTest, SpeaksPlainHttpOnlyToThisComputer)
{
    // The host must match as a whole: 127.0.0.1.example merely begins like the loopback address.
    // Other spellings such as 127.1 or "localhost." are refused even where a resolver would lead
    // them to this computer, but upper and lower case make no difference.
    const struct {
        std::string url;
        bool allowed;
    } cases[] = {
        {"https://" + kUnknownHost + "/token", true},
        {"https://login.microsoftonline.com/organizations/oauth2/v2.0/token", true},
        {"http://127.0.0.1:8080/token", true},
        {"http://[::1]:8080/token", true},
        {"http://localhost/token", true},
        {"http://" + kUnknownHost + "/token", false},
        {"http://127.0.0.1.example/token", false},
        {"http://10.0.0.1/token", false},
        {"ftp://127.0.0.1/token", false},
        {"token", false},
        // As a browser reads them (WHATWG URL): "\" is "/", so the host is
        // the one before it; libcurl takes what stands before "@" as a
        // user name. What the two could read apart is refused.
        {"http://host\\@127.0.0.1/", false},
        {"http://" + kUnknownHost + "\\@127.0.0.1/token", false},
        {"http://127.0.0.1\\@" + kUnknownHost + "/token", false},
        {"http://127.0.0.1\\token", false},
        {"http://user@127.0.0.1/token", false},
        {"http://" + kUnknownHost + "@127.0.0.1/token", false},
        {"http://127.0.0.1@" + kUnknownHost + "/token", false},
        {"http://127.0.0.%31/token", false},
        {"http://%6Cocalhost/token", false},
        {"http://127.0.0.1:80@" + kUnknownHost + "/token", false},
        {"http://127.0.0.1:/token", false},
        {"http://127.0.0.1:8x/token", false},
        {"http://127.0.0.1\t/token", false},
        {"http://127.0.0.1 /token", false},
        {" http://127.0.0.1/token", false},
        {"http:/127.0.0.1/token", false},
        {"http:\\\\127.0.0.1/token", false},
        {"http:127.0.0.1/token", false},
        {"http://127.1/token", false},
        {"http://localhost./token", false},
        {"http://[::1]@" + kUnknownHost + "/token", false},
        // Unambiguous forms of this computer.
        {"HTTP://LocalHost:8080", true},
        {"http://127.0.0.1?x=1", true},
        {"http://127.0.0.1#f", true},
        {"http://[::1]/a@b", true},
    };
    for (const auto& c : cases) {
        if (c.allowed)
            EXPECT_NO_THROW(HttpClient::RequireSecureUrl(c.url)) << c.url;
        else
            EXPECT_THROW(HttpClient::RequireSecureUrl(c.url), OAuthError) << c.url;
    }
}

TEST(HttpClientTest, RefusesToPostUnencryptedToAnotherComputer)
{
    // Since this host cannot be resolved, a client that skipped the URL check would fail with a
    // connection error instead. Comparing the exact message below tells the two apart.
    const std::string url = "http://" + kUnknownHost + "/token";
    try {
        HttpClient().PostForm(url, {{"client_secret", "geheim"}});
        FAIL() << "posted";
    } catch (const OAuthError& error) {
        EXPECT_EQ(error.Message(), "Der Dienst muss über https erreichbar sein; „" + url +
                                       "“ wäre unverschlüsselt und wird nicht verwendet.");
    }
}

TEST(HttpClientTest, PostsTheFormFieldsIntact)
{
    test::FakeIdentityProvider provider;
    // The values hold characters with a meaning in form encoding: an unescaped "&" would start a
    // new field, and an unescaped "+" would arrive as a space. The umlauts show that bytes beyond
    // ASCII survive as well.
    const HttpResponse response =
        HttpClient().PostForm(provider.Url("/token"),
                              {{"client_id", "a b&c=d"}, {"scope", "https://mail.google.com/ ä+ü"}});
    // PostForm returns the 401 with its body instead of throwing, which lets the caller read the
    // provider's error code.
    EXPECT_EQ(response.status, 401);
    EXPECT_EQ(nlohmann::json::parse(response.body)["error"], "invalid_client");
    const auto requests = provider.RequestsTo("/token");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params["client_id"], "a b&c=d");
    EXPECT_EQ(requests[0].params["scope"], "https://mail.google.com/ ä+ü");
}

TEST(HttpClientTest, NamesTheHostThatCannotBeReached)
{
    // A port that was free a moment ago: nobody listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which makes bind choose a free one; getsockname then writes the chosen
    // port back into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    try {
        // sin_port is in network byte order, so without ntohs the URL would name a different port
        // on a little-endian machine.
        HttpClient().PostForm("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/token", {});
        FAIL() << "connected";
    } catch (const OAuthError& error) {
        EXPECT_EQ(error.Message(), "Keine Verbindung zu 127.0.0.1 möglich.");
    }
}

// Starts a provider that speaks TLS. The members are initialised in the order they are declared,
// and each needs the one before: the directory receives the certificate files, and the provider is
// started with their paths. Reordering them would hand over paths that do not exist yet.
class HttpsTest : public testing::Test {
protected:
    test::TempDir dir_;
    test::TestCertificates certificates_{dir_.Path().string()};
    test::FakeIdentityProvider provider_{
        {"--tls-cert", certificates_.Good().certificateFile, "--tls-key", certificates_.Good().keyFile}};
};

TEST_F(HttpsTest, TrustsTheCertificatesOfTheGivenFile)
{
    HttpOptions options;
    // The authority that vouches for the server's certificate. The 401 below comes from the
    // provider itself, so the handshake must have succeeded.
    options.caFile = certificates_.CAFile();
    const HttpResponse response = HttpClient(options).PostForm(provider_.Url("/token", "https"), {});
    EXPECT_EQ(response.status, 401);
    EXPECT_EQ(provider_.RequestsTo("/token").size(), 1u);
}

TEST_F(HttpsTest, RefusesACertificateNobodyVouchesFor)
{
    // Two ways to lack trust: default options without a CA file, and a CA file whose authority did
    // not sign this certificate.
    HttpOptions otherAuthority;
    otherAuthority.caFile = certificates_.OtherCAFile();
    for (const HttpOptions& options : {HttpOptions{}, otherAuthority}) {
        try {
            HttpClient(options).PostForm(provider_.Url("/token", "https"), {{"client_secret", "geheim"}});
            ADD_FAILURE() << "trusted with CA file '" << options.caFile << "'";
        } catch (const OAuthError& error) {
            EXPECT_EQ(error.Message(),
                      "Das Zertifikat von 127.0.0.1 ist nicht vertrauenswürdig oder gilt nicht für diesen Namen.");
        }
    }
    // The certificate is judged before the form goes out, so the client secret reached the
    // provider in neither attempt.
    EXPECT_TRUE(provider_.RequestsTo("/token").empty());
}

// Has the same order of members as HttpsTest for the same reason, but with a web service that
// takes arbitrary requests.
class WebRequestTest : public testing::Test {
protected:
    // Builds a new client per call that trusts the test authority; without its file the requests
    // would end at the certificate.
    HttpClient Client() const
    {
        HttpOptions options;
        options.caFile = certificates_.CAFile();
        return HttpClient(options);
    }

    test::TempDir dir_;
    test::TestCertificates certificates_{dir_.Path().string()};
    test::FakeWebService service_{
        {"--tls-cert", certificates_.Good().certificateFile, "--tls-key", certificates_.Good().keyFile}};
};

TEST_F(WebRequestTest, SendsMethodFieldsAndBodyIntactAndReadsTheAnswersFields)
{
    // Every byte value, and more than a message of 35 MB needs in pieces.
    std::string large;
    // Since 7 and 256 share no factor, each run of 256 bytes holds every value once: 0, 7, 14 and
    // so on up to 252, then 3. Zero bytes and line breaks are therefore among them.
    for (int i = 0; i < 5 * 1024 * 1024; ++i)
        large += static_cast<char>(i * 7 % 256);
    const struct {
        std::string method;
        std::string body;
    } cases[] = {{"GET", ""}, {"POST", "a=b"}, {"PUT", large}, {"POST", large}};
    for (const auto& c : cases) {
        HttpRequest request;
        request.method = c.method;
        request.url = service_.Url("/echo");
        request.headers = {{"Authorization", "Bearer t0k3n"},
                           {"Content-Type", "message/rfc822"},
                           {"Content-Range", "bytes 0-2/3"}};
        request.body = c.body;
        const HttpResponse response = Client().Send(request);
        EXPECT_EQ(response.status, 200) << c.method;
        EXPECT_EQ(nlohmann::json::parse(response.body)["size"], c.body.size()) << c.method;
        // The second lookup is in capitals because the case of a field's name carries no meaning
        // in HTTP. An absent field reads as an empty string, not as an error.
        EXPECT_EQ(response.Header("Retry-After"), "7");
        EXPECT_EQ(response.Header("LOCATION"), "https://127.0.0.1/next");
        EXPECT_EQ(response.Header("X-Absent"), "");

        const auto requests = service_.Requests();
        ASSERT_FALSE(requests.empty());
        // The service's log grows over all cases, so the last entry belongs to the request just
        // sent.
        const auto& received = requests.back();
        EXPECT_EQ(received.method, c.method);
        EXPECT_EQ(received.path, "/echo");
        EXPECT_EQ(received.headers["authorization"], "Bearer t0k3n");
        EXPECT_EQ(received.headers["content-type"], "message/rfc822");
        EXPECT_EQ(received.headers["content-range"], "bytes 0-2/3");
        // Compared inside EXPECT_TRUE so that a failure prints the size rather than two bodies of
        // 5 MB.
        EXPECT_TRUE(received.body == c.body) << c.method << ": " << received.body.size() << " bytes arrived";
    }
}

TEST_F(WebRequestTest, RefusesFieldsThatWouldEndEarlyAndUnknownMethods)
{
    // A line break in a name or value would end the field and let the rest pass as a field of its
    // own, and a colon in a name would move the point where the value begins. The last method
    // would put a request line of its own before the real one.
    const struct {
        std::string method;
        HttpHeaders headers;
    } cases[] = {
        {"POST", {{"Authorization", "Bearer a\r\nX-Injected: 1"}}},
        {"POST", {{"Authorization", "Bearer a\nb"}}},
        {"POST", {{"X-A: b", "c"}}},
        {"POST", {{"X-A\r\nX-B", "c"}}},
        {"POST", {{"", "c"}}},
        {"DELETE", {}},
        {"GET /x HTTP/1.1\r\n", {}},
    };
    for (const auto& c : cases) {
        HttpRequest request;
        request.method = c.method;
        request.url = service_.Url("/echo");
        request.headers = c.headers;
        try {
            Client().Send(request);
            ADD_FAILURE() << "sent " << c.method;
        } catch (const OAuthError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with("Die Anfrage an localhost lässt sich nicht vorbereiten"))
                << error.what();
            // The message may name the host but must not repeat the field's value, or a token
            // would end up wherever errors are shown.
            EXPECT_EQ(std::string(error.what()).find("Bearer"), std::string::npos);
        }
    }
    // Checked after the loop, so it covers all cases: the refusal comes before anything is sent.
    EXPECT_TRUE(service_.Requests().empty());
}

TEST_F(WebRequestTest, RefusesAnAnswerLargerThanItTakes)
{
    HttpRequest request;
    // The method is left at its default, and the path's answer exceeds the client's limit.
    request.url = service_.Url("/large");
    try {
        Client().Send(request);
        FAIL() << "read";
    } catch (const OAuthError& error) {
        EXPECT_EQ(error.Message(), "Die Antwort von localhost ist größer als 1 MB; sie wird nicht angenommen.");
    }
}

} // namespace
} // namespace sendolin::oauth
