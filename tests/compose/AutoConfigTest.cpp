// Reading the published settings of a mail domain: the SMTP servers of a
// document shaped like those providers serve, the placeholders of the
// address, and the documents that give none; the two addresses asked in
// turn.
#include "compose/AutoConfig.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

#include <map>

namespace sendolin {

// GoogleTest calls this to print a server when a comparison fails. It finds the function by
// argument-dependent lookup, so it has to stay in the namespace of OutgoingServer; inside the test
// namespace it would not be found, and failures would show raw bytes.
void PrintTo(const OutgoingServer& server, std::ostream* out)
{
    *out << DescribeServer(server);
}

namespace test {
namespace {

// Capitals on both sides of the @ are deliberate input: the login keeps the address as typed,
// while the domain put into a host name or a web address is expected in lower case.
constexpr const char* kAddress = "Max.Muster@Example.COM";

// Shaped like a provider's document: an IMAP server first, then three SMTP
// servers, one with a method this program does not speak before one it
// does, and one whose only method it does not speak.
constexpr const char* kSeveralServers = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Einstellungen für Mailprogramme -->
<clientConfig version="1.1">
  <emailProvider id="example.com">
    <domain>example.com</domain>
    <displayName>Example Mail</displayName>
    <incomingServer type="imap">
      <hostname>imap.example.com</hostname>
      <port>993</port>
      <socketType>SSL</socketType>
      <username>%EMAILADDRESS%</username>
      <authentication>password-cleartext</authentication>
    </incomingServer>
    <outgoingServer type="smtp">
      <hostname>smtp.%EMAILDOMAIN%</hostname>
      <port>465</port>
      <socketType>SSL</socketType>
      <username>%EMAILADDRESS%</username>
      <authentication>OAuth2</authentication>
      <authentication>password-cleartext</authentication>
    </outgoingServer>
    <outgoingServer type="smtp">
      <hostname> mail.example.com </hostname>
      <port>587</port>
      <socketType>STARTTLS</socketType>
      <username>%EMAILLOCALPART%</username>
      <authentication>password-encrypted</authentication>
      <authentication>password-cleartext</authentication>
    </outgoingServer>
    <outgoingServer type="smtp">
      <hostname>ntlm.example.com</hostname>
      <port>587</port>
      <socketType>STARTTLS</socketType>
      <authentication>NTLM</authentication>
    </outgoingServer>
    <outgoingServer type="smtp">
      <hostname>relay.example.com</hostname>
      <port>25</port>
      <socketType>plain</socketType>
      <authentication>none</authentication>
    </outgoingServer>
  </emailProvider>
</clientConfig>
)";

// Well-formed and of the right kind, so the refusal can come from nothing but the lack of an
// outgoingServer element.
constexpr const char* kOnlyIncoming = R"(<clientConfig version="1.1"><emailProvider id="example.com">
  <incomingServer type="imap"><hostname>imap.example.com</hostname><port>993</port>
  <socketType>SSL</socketType></incomingServer>
</emailProvider></clientConfig>)";

// Four entries with one flaw each: a host name with a space and a slash, a port above 65535, a
// socketType that is not among the names understood ("SSL", "STARTTLS" and "plain" are), and a
// server type other than smtp. A reader that let one of them through would return a list instead
// of raising.
constexpr const char* kUnusableServers = R"(<clientConfig><emailProvider id="example.com">
  <outgoingServer type="smtp"><hostname>bad host/x</hostname><port>25</port><socketType>plain</socketType></outgoingServer>
  <outgoingServer type="smtp"><hostname>smtp.example.com</hostname><port>70000</port><socketType>SSL</socketType></outgoingServer>
  <outgoingServer type="smtp"><hostname>smtp.example.com</hostname><port>25</port><socketType>TLS</socketType></outgoingServer>
  <outgoingServer type="ews"><hostname>ews.example.com</hostname><port>443</port><socketType>SSL</socketType></outgoingServer>
</emailProvider></clientConfig>)";

// A case fills in either servers or refusal. An empty refusal means that the document has to be
// read, so a new case for a refused document needs its text here, or the test expects success.
struct DocumentCase {
    const char* name;
    std::string document;
    std::vector<OutgoingServer> servers; // expected, when read
    std::string refusal;                 // a part of the message, when refused
};

TEST(AutoConfigTest, TheSmtpServersOfADocumentAreReadWithTheAddressFilledIn)
{
    // The first case shows the rules on the long document. The first method that can be used wins:
    // OAuth2 stands before the password for port 465, while on port 587 password-encrypted is
    // passed over and password-cleartext taken. Spaces around mail.example.com are dropped, the
    // NTLM server disappears because no method is left, and the relay without a username element
    // gets an empty one. The order of the document is kept.
    const DocumentCase cases[] = {
        {"several servers, the preferred first",
         kSeveralServers,
         {
             {"smtp.example.com", 465, TlsMode::Implicit, "Max.Muster@Example.COM", LoginType::OAuth},
             {"mail.example.com", 587, TlsMode::StartTlsRequired, "Max.Muster", LoginType::Password},
             {"relay.example.com", 25, TlsMode::None, "", LoginType::None},
         },
         {}},
        {"a broken document", "<clientConfig><emailProvider></clientConfig>", {}, "Die XML-Datei ist fehlerhaft"},
        {"a document type with an entity",
         "<!DOCTYPE clientConfig [<!ENTITY h \"smtp.evil.example\">]><clientConfig/>",
         {},
         "DOCTYPE"},
        {"another kind of document", "<html><body>Nicht gefunden</body></html>", {}, "ihr Wurzelelement ist <html>"},
        {"no SMTP server", kOnlyIncoming, {}, "nennen keinen SMTP-Server"},
        {"no SMTP server that can be used", kUnusableServers, {}, "nennen keinen SMTP-Server"},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // When reading raises, the check after it is skipped and the handler decides. When it
            // returns although a refusal was expected, the check on c.refusal fails, so neither
            // outcome can pass unnoticed.
            EXPECT_EQ(ReadAutoConfig(c.document, kAddress), c.servers);
            EXPECT_TRUE(c.refusal.empty()) << "read without complaint";
        } catch (const Error& failure) {
            EXPECT_FALSE(c.refusal.empty()) << failure.what();
            EXPECT_NE(std::string(failure.what()).find(c.refusal), std::string::npos) << failure.what();
        }
    }
}

TEST(AutoConfigTest, TheDomainIsAskedAtItsAutoconfigHostThenAtItsWellKnownFolder)
{
    // A full mailbox with a display name is accepted; only the domain inside the angle brackets
    // counts, in lower case. The order of the list is the order of asking.
    EXPECT_EQ(AutoConfigUrls("Max <max@Example.com>"),
              (std::vector<std::string>{"https://autoconfig.example.com/mail/config-v1.1.xml",
                                        "https://example.com/.well-known/autoconfig/mail/config-v1.1.xml"}));
    // A domain with an umlaut has to be turned into its ASCII form (punycode) before it can stand
    // in a web address.
    EXPECT_EQ(AutoConfigUrls("max@bücher.example")[0], "https://autoconfig.xn--bcher-kva.example/mail/config-v1.1.xml");
}

TEST(AutoConfigTest, AnAddressWhoseDomainCannotStandInAHostNameIsNotAsked)
{
    // In turn: no @ at all, nothing after it, an IP address literal in brackets, a slash and
    // question mark that would run on into the path and query of the address, and a label that
    // begins with a hyphen.
    for (const char* address : {"max", "max@", "max@[192.0.2.1]", "max@example.com/x?y=", "max@-example.com"}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(AutoConfigUrls(address), Error);
    }
}

// A fetch that answers from a table of documents by address, and raises
// for the addresses in the failures.
struct FakeFetch {
    std::map<std::string, std::string> documents;
    std::map<std::string, std::string> failures;
    // Addresses in the order of the calls. It lets a test prove that an address was not asked,
    // which the result alone would not show.
    std::vector<std::string> asked;

    FetchDocument Function()
    {
        // The function works on this object through a pointer, so the fake must live as long as
        // the function is used. An address is noted before the answer is chosen, so that failed
        // fetches are listed too; a failure wins over a document for the same address; and an
        // address in neither table gives nullopt, which stands for a 404.
        return [this](const std::string& url) -> std::optional<std::string> {
            asked.push_back(url);
            if (failures.contains(url))
                throw Error(failures.at(url));
            if (!documents.contains(url))
                return std::nullopt;
            return documents.at(url);
        };
    }
};

constexpr const char* kFirst = "https://autoconfig.example.com/mail/config-v1.1.xml";
constexpr const char* kSecond = "https://example.com/.well-known/autoconfig/mail/config-v1.1.xml";

TEST(AutoConfigTest, TheFirstAddressWithADocumentCounts)
{
    // An unreachable first host must not end the search: many domains have no autoconfig host. Its
    // failure is dropped once the second address gives a document.
    FakeFetch fetch;
    fetch.failures[kFirst] = "Der Server autoconfig.example.com ist nicht bekannt.";
    fetch.documents[kSecond] = kSeveralServers;

    const AutoConfigResult result = FindAutoConfig(kAddress, fetch.Function());

    EXPECT_EQ(result.url, kSecond);
    // Three of the four SMTP servers, without the NTLM one. It is an ASSERT because the next check
    // reads element 0, which must exist.
    ASSERT_EQ(result.servers.size(), 3u);
    EXPECT_EQ(result.servers[0].hostname, "smtp.example.com");
    EXPECT_EQ(fetch.asked, (std::vector<std::string>{kFirst, kSecond}));
}

TEST(AutoConfigTest, ADocumentFoundFirstIsReadAndTheSecondAddressNotAsked)
{
    FakeFetch fetch;
    // A document that exists but cannot be read ends the search with an error. Going on to the
    // second address would hide the mistake in the published file.
    fetch.documents[kFirst] = "<clientConfig><emailProvider>";

    try {
        FindAutoConfig(kAddress, fetch.Function());
        ADD_FAILURE() << "a broken document was taken";
    } catch (const Error& failure) {
        EXPECT_TRUE(std::string(failure.what())
                        .starts_with(std::string("Die Datei ") + kFirst +
                                     " ist nicht zu gebrauchen: Die XML-Datei ist fehlerhaft"))
            << failure.what();
    }
    // The second address has no entry in the fake, so asking it would have given a quiet nullopt;
    // the list of asked addresses is what proves that it was left alone.
    EXPECT_EQ(fetch.asked, std::vector<std::string>{kFirst});
}

TEST(AutoConfigTest, NoDocumentAnywhereAndFetchFailuresEachHaveTheirMessage)
{
    // Both tables are empty, so both addresses answer nullopt. The message then names the two in
    // the order they were asked.
    FakeFetch missing;
    try {
        FindAutoConfig(kAddress, missing.Function());
        ADD_FAILURE() << "nothing found, nothing said";
    } catch (const Error& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  std::string("Für example.com sind keine Einstellungen für Mailprogramme veröffentlicht (gefragt: ") +
                      kFirst + " und " + kSecond + ").");
    }

    FakeFetch failing;
    // The first address answers "no document" and the second fails. The failure must decide the
    // message, because nobody can say that nothing is published while one address gave no answer.
    // Only the address that failed is listed.
    failing.failures[kSecond] = "Zeitüberschreitung";
    try {
        FindAutoConfig(kAddress, failing.Function());
        ADD_FAILURE() << "a failed fetch went unsaid";
    } catch (const Error& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  std::string("Die Einstellungen für example.com konnten nicht abgerufen werden:\n") + kSecond +
                      ": Zeitüberschreitung");
        // The fake raises its error with a text alone; the error that reaches the caller has to be
        // of the kind Connection.
        EXPECT_EQ(failure.Kind(), FailureKind::Connection);
    }
}

TEST(AutoConfigTest, TheServerIsDescribedForConfirmation)
{
    EXPECT_EQ(DescribeServer({"smtp.example.com", 465, TlsMode::Implicit, "max@example.com", LoginType::Password}),
              "smtp.example.com, Port 465, SSL/TLS, Anmeldung mit Passwort als „max@example.com“");
    // Without a login the empty user name is left out altogether, instead of appearing between
    // empty quotation marks.
    EXPECT_EQ(DescribeServer({"relay.example.com", 25, TlsMode::None, "", LoginType::None}),
              "relay.example.com, Port 25, unverschlüsselt, ohne Anmeldung");
}

} // namespace
} // namespace test
} // namespace sendolin
