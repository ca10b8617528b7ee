#include "compose/AutoConfig.h"

#include "compose/XmlReader.h"
#include "mail/MailAddress.h"
#include "mail/TextUtil.h"
#include "mail/WireAddress.h"
#include "oauth/HttpClient.h"
#include "platform/Convert.h"
#include "platform/Error.h"

#include <algorithm>

namespace sendolin {

namespace {

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return lower;
}

// A host name of letters, digits and hyphens in dot-separated labels of 1
// to 63 characters (RFC 1123, section 2.1), so that a name taken from an
// address or a document cannot change the address it is put into.
bool IsHostName(std::string_view name)
{
    if (name.empty() || name.size() > 253)
        return false;
    std::string rest(name);
    while (true) {
        const std::string label(CutToken(rest, "."));
        const bool valid =
            !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
            std::all_of(label.begin(), label.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            });
        if (!valid)
            return false;
        if (rest.empty())
            return name.back() != '.';
    }
}

// The address's local part and its domain, the domain in lower case.
struct AddressParts {
    std::string address;
    std::string localPart;
    std::string domain;
};

AddressParts SplitAddress(std::string_view emailAddress)
{
    const std::string address = MailAddress(emailAddress).Address();
    const size_t at = address.rfind('@');
    if (at == std::string::npos || at == 0 || at + 1 == address.size())
        throw Error("„" + std::string(emailAddress) + "“ ist keine E-Mail-Adresse mit Domain.", FailureKind::InputData);
    return {address, address.substr(0, at), LowerAscii(address.substr(at + 1))};
}

// The placeholders of the format: the address, its local part, its domain.
std::string FillPlaceholders(std::string text, const AddressParts& parts)
{
    const std::pair<std::string_view, const std::string&> placeholders[] = {
        {"%EMAILADDRESS%", parts.address},
        {"%EMAILLOCALPART%", parts.localPart},
        {"%EMAILDOMAIN%", parts.domain},
    };
    for (const auto& [name, value] : placeholders)
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    return text;
}

std::string TextOf(const XmlElement* element)
{
    return element == nullptr ? std::string() : std::string(Trim(element->text));
}

std::optional<TlsMode> SecurityOf(std::string_view socketType)
{
    if (socketType == "SSL")
        return TlsMode::Implicit;
    if (socketType == "STARTTLS")
        return TlsMode::StartTlsRequired;
    if (socketType == "plain")
        return TlsMode::None;
    return std::nullopt;
}

// The first of the server's methods that this program speaks: a password
// sent as it is (inside TLS), OAuth 2.0, or none. Without any method the
// password is assumed, as mail programs do.
std::optional<LoginType> LoginOf(const XmlElement& server)
{
    const std::vector<const XmlElement*> methods = server.Children("authentication");
    if (methods.empty())
        return LoginType::Password;
    for (const XmlElement* method : methods) {
        const std::string name = TextOf(method);
        if (name == "password-cleartext" || name == "plain")
            return LoginType::Password;
        if (name == "OAuth2")
            return LoginType::OAuth;
        if (name == "none" || name == "client-IP-address")
            return LoginType::None;
    }
    return std::nullopt;
}

// The server, or none when one of its fields cannot be used.
std::optional<OutgoingServer> ServerOf(const XmlElement& element, const AddressParts& parts)
{
    OutgoingServer server;
    server.hostname = LowerAscii(FillPlaceholders(TextOf(element.Child("hostname")), parts));
    const std::optional<int> port = platform::ParseInteger(TextOf(element.Child("port")));
    const std::optional<TlsMode> security = SecurityOf(TextOf(element.Child("socketType")));
    const std::optional<LoginType> login = LoginOf(element);
    if (!IsHostName(server.hostname) || !port || *port < 1 || *port > 65535 || !security || !login)
        return std::nullopt;
    server.port = static_cast<std::uint16_t>(*port);
    server.security = *security;
    server.login = *login;
    server.username = FillPlaceholders(TextOf(element.Child("username")), parts);
    return server;
}

std::string SecurityText(TlsMode security)
{
    switch (security) {
    case TlsMode::Implicit: return "SSL/TLS";
    case TlsMode::StartTlsRequired:
    case TlsMode::StartTlsIfOffered: return "STARTTLS";
    case TlsMode::None: return "unverschlüsselt";
    }
    return {};
}

} // namespace

FetchDocument FetchOverHttps(std::string caFile, std::chrono::seconds timeLimit)
{
    return [caFile = std::move(caFile), timeLimit](const std::string& url) -> std::optional<std::string> {
        const oauth::HttpClient client({caFile, timeLimit});
        oauth::HttpRequest request;
        request.url = url;
        oauth::HttpResponse response = client.Send(request);
        if (response.status == 404 || response.status == 410)
            return std::nullopt;
        if (response.status != 200)
            throw Error("Der Server antwortete mit dem HTTP-Status " + std::to_string(response.status) + ".",
                        FailureKind::Connection);
        return std::move(response.body);
    };
}

std::vector<std::string> AutoConfigUrls(std::string_view emailAddress)
{
    const AddressParts parts = SplitAddress(emailAddress);
    const std::string wire = WireAddress(parts.address);
    const std::string domain = LowerAscii(wire.substr(wire.rfind('@') + 1));
    if (!IsHostName(domain))
        throw Error("Die Domain von „" + std::string(emailAddress) + "“ kann nicht nach Einstellungen gefragt werden.",
                    FailureKind::InputData);
    return {"https://autoconfig." + domain + "/mail/config-v1.1.xml",
            "https://" + domain + "/.well-known/autoconfig/mail/config-v1.1.xml"};
}

std::vector<OutgoingServer> ReadAutoConfig(std::string_view document, std::string_view emailAddress)
{
    const AddressParts parts = SplitAddress(emailAddress);
    const XmlElement root = ReadXml(document);
    if (root.name != "clientConfig")
        throw Error("Die Datei ist keine Konfiguration für Mailprogramme (ihr Wurzelelement ist <" + root.name + ">).");
    std::vector<OutgoingServer> servers;
    for (const XmlElement* provider : root.Children("emailProvider"))
        for (const XmlElement* element : provider->Children("outgoingServer"))
            if (element->Attribute("type") == "smtp")
                if (const std::optional<OutgoingServer> server = ServerOf(*element, parts))
                    servers.push_back(*server);
    if (servers.empty())
        throw Error("Die Einstellungen für " + parts.domain + " nennen keinen SMTP-Server, den Sendolin nutzen kann.");
    return servers;
}

AutoConfigResult FindAutoConfig(std::string_view emailAddress, const FetchDocument& fetch)
{
    const std::vector<std::string> urls = AutoConfigUrls(emailAddress);
    std::string failures;
    for (const std::string& url : urls) {
        std::optional<std::string> document;
        try {
            document = fetch(url);
        } catch (const std::exception& failure) {
            failures += "\n" + url + ": " + failure.what();
            continue;
        }
        if (!document)
            continue;
        try {
            return {url, ReadAutoConfig(*document, emailAddress)};
        } catch (const Error& failure) {
            throw Error("Die Datei " + url + " ist nicht zu gebrauchen: " + failure.Message());
        }
    }
    const std::string domain = SplitAddress(emailAddress).domain;
    if (!failures.empty())
        throw Error("Die Einstellungen für " + domain + " konnten nicht abgerufen werden:" + failures,
                    FailureKind::Connection);
    throw Error("Für " + domain + " sind keine Einstellungen für Mailprogramme veröffentlicht (gefragt: " + urls[0] +
                " und " + urls[1] + ").");
}

std::string DescribeServer(const OutgoingServer& server)
{
    std::string text = server.hostname + ", Port " + std::to_string(server.port) + ", " + SecurityText(server.security);
    switch (server.login) {
    case LoginType::None: return text + ", ohne Anmeldung";
    case LoginType::OAuth: text += ", Anmeldung mit OAuth 2.0"; break;
    case LoginType::Password: text += ", Anmeldung mit Passwort"; break;
    }
    return server.username.empty() ? text : text + " als „" + server.username + "“";
}

} // namespace sendolin
