// The published mail settings read over HTTPS from a loopback web server
// that presents a certificate of the test authority: a good document, a
// broken one and none at all (404), and a server whose certificate nobody
// trusts.
#include "compose/AutoConfig.h"

#include "platform/Error.h"
#include "support/FakeWebService.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

namespace sendolin::test {
namespace {

// The tests use both halves of this address: "erika" is what %EMAILLOCALPART% in the document has
// to become, and "example.com" gives the hosts that open the two paths below.
constexpr const char* kAddress = "erika@example.com";
constexpr const char* kWellKnownPath = "/example.com/.well-known/autoconfig/mail/config-v1.1.xml";
constexpr const char* kAutoconfigPath = "/autoconfig.example.com/mail/config-v1.1.xml";

constexpr const char* kGoodDocument = R"(<?xml version="1.0"?>
<clientConfig version="1.1"><emailProvider id="example.com">
  <outgoingServer type="smtp">
    <hostname>smtp.example.com</hostname><port>587</port><socketType>STARTTLS</socketType>
    <username>%EMAILLOCALPART%</username><authentication>password-cleartext</authentication>
  </outgoingServer>
</emailProvider></clientConfig>
)";

// A web server with the documents at their paths; every other path is 404.
// The fetch asks it in place of each domain's host, which becomes the
// first part of the path.
class AutoConfigServer {
public:
    // The options are built while service_ is being initialised, and building them already writes
    // files into folder_. That works because members are initialised in the order of their
    // declaration, with folder_ first.
    AutoConfigServer(const std::vector<std::pair<std::string, std::string>>& documents,
                     const TestCertificates::Pair& certificate)
        : service_(Options(documents, certificate), "fake_autoconfig.py")
    {}

    FetchDocument Fetch(const std::string& caFile) const
    {
        return [this, fetch = FetchOverHttps(caFile)](const std::string& url) {
            const std::string scheme = "https://";
            return fetch(service_.Url("/" + url.substr(scheme.size())));
        };
    }

private:
    std::vector<std::string> Options(const std::vector<std::pair<std::string, std::string>>& documents,
                                     const TestCertificates::Pair& certificate) const
    {
        std::vector<std::string> options = {"--tls-cert", certificate.certificateFile, "--tls-key",
                                            certificate.keyFile};
        // The number of options so far serves as the file name. It starts at 4 and grows by two
        // with each document, so the files are called "4", "6" and so on and none overwrites
        // another.
        for (const auto& [path, content] : documents)
            options.insert(options.end(),
                           {"--document", path + "=" + folder_.Write(std::to_string(options.size()), content)});
        return options;
    }

    TempDir folder_; // before service_, which reads the documents from it
    FakeWebService service_;
};

class AutoConfigFetchTest : public ::testing::Test {
protected:
    TempDir folder_;
    // Declared after folder_, because its initialiser uses that folder's path.
    TestCertificates certificates_{folder_.Path().string()};
};

TEST_F(AutoConfigFetchTest, TheFirstPublishedDocumentIsReadOverHttps)
{
    const struct {
        const char* name;
        const char* path;
        std::string url;
    } cases[] = {
        {"at the autoconfig host", kAutoconfigPath, "https://autoconfig.example.com/mail/config-v1.1.xml"},
        {"in the well-known folder after a 404", kWellKnownPath,
         "https://example.com/.well-known/autoconfig/mail/config-v1.1.xml"},
    };
    // A new server is started for each case and knows a single path. In the second case the
    // autoconfig host therefore answers 404, and the result has to come from the well-known
    // folder, with the address the document was really found at.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AutoConfigServer server({{c.path, kGoodDocument}}, certificates_.Good());

        const AutoConfigResult result = FindAutoConfig(kAddress, server.Fetch(certificates_.CAFile()));

        EXPECT_EQ(result.url, c.url);
        EXPECT_EQ(result.servers,
                  (std::vector<OutgoingServer>{
                      {"smtp.example.com", 587, TlsMode::StartTlsRequired, "erika", LoginType::Password},
                  }));
    }
}

TEST_F(AutoConfigFetchTest, ABrokenOrMissingDocumentAndAnUntrustedServerEachHaveTheirMessage)
{
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> documents;
        const TestCertificates::Pair& certificate;
        // Compared with starts_with, so the wording that follows, such as the detail of a parse or
        // TLS failure, may vary without breaking the test.
        std::string message; // its beginning
    } cases[] = {
        {"broken",
         {{kAutoconfigPath, "<clientConfig><emailProvider>"}},
         certificates_.Good(),
         "Die Datei https://autoconfig.example.com/mail/config-v1.1.xml ist nicht zu gebrauchen: Die XML-Datei ist "
         "fehlerhaft"},
        {"missing (404)", {}, certificates_.Good(), "Für example.com sind keine Einstellungen für Mailprogramme"},
        {"untrusted certificate",
         {{kAutoconfigPath, kGoodDocument}},
         certificates_.Untrusted(),
         "Die Einstellungen für example.com konnten nicht abgerufen werden:\n"
         "https://autoconfig.example.com/mail/config-v1.1.xml: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AutoConfigServer server(c.documents, c.certificate);
        try {
            // The same authority is given in all three cases. The untrusted case thus differs from
            // a good fetch by nothing but the certificate the server presents, since its document
            // is the good one.
            FindAutoConfig(kAddress, server.Fetch(certificates_.CAFile()));
            ADD_FAILURE() << "settings were found";
        } catch (const Error& failure) {
            EXPECT_TRUE(std::string(failure.what()).starts_with(c.message)) << failure.what();
        }
    }
}

} // namespace
} // namespace sendolin::test
