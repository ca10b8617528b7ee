#include "compose/FailureHint.h"

#include "compose/ReplyExplanations.h"
#include "compose/Settings.h"
#include "compose/UserDialogs.h"
#include "net/NetworkError.h"
#include "net/TlsError.h"
#include "platform/ShownText.h"
#include "smtp/SmtpReplyError.h"

#include <string_view>

namespace sendolin {

namespace {

constexpr const char* kCheckSettings = " unter Extras → Optionen.";

std::string ServerAndPort(const Settings& settings)
{
    const bool ipv6 = settings.serverName.find(':') != std::string::npos;
    const std::string host = ipv6 ? "[" + settings.serverName + "]" : settings.serverName;
    return host + ":" + (settings.serverPort ? std::to_string(*settings.serverPort) : std::string("?"));
}

// The enhanced status code's class and subject (RFC 3463, section 3) of a
// reply line such as "550 5.1.1 <max@example.com>: ...": "5.1" there; empty
// when the line carries none.
std::string_view StatusSubject(std::string_view line)
{
    if (line.size() < 9 || line[3] != ' ' || (line[4] != '4' && line[4] != '5') || line[5] != '.')
        return {};
    return line.substr(4, 3);
}

std::string SocketHint(NetError code, const std::string& server)
{
    switch (code) {
    case NetError::ConnectionRefused:
        return "Der Server " + server + " nimmt keine Verbindung an. Prüfen Sie Server und Port" + kCheckSettings;
    case NetError::HostNotFound:
    case NetError::TryAgain:
    case NetError::NoData:
        return "Der Server " + server + " ist nicht bekannt. Prüfen Sie den Servernamen" + kCheckSettings + "";
    case NetError::TimedOut:
        return "Der Server " + server + " hat nicht rechtzeitig geantwortet. Prüfen Sie Server und Port" +
               kCheckSettings;
    case NetError::NetworkUnreachable:
    case NetError::HostUnreachable:
        return "Der Server " + server +
               " ist nicht erreichbar. Prüfen Sie die Netzwerkverbindung und den "
               "Servernamen" +
               std::string(kCheckSettings);
    default: return {};
    }
}

std::string TlsHint(TlsFailure failure, const std::string& server)
{
    switch (failure) {
    case TlsFailure::Handshake:
        return "Mit dem Server " + server +
               " kam keine verschlüsselte Verbindung zustande. Prüfen Sie "
               "Port und Verschlüsselung (465: SSL/TLS, 587: STARTTLS)" +
               kCheckSettings;
    case TlsFailure::Broken: return {};
    default:
        return "Dem Zertifikat des Servers " + server + " wird nicht vertraut. Prüfen Sie den Servernamen" +
               kCheckSettings;
    }
}

std::string ReplyHint(int code, std::string_view line, const Settings& settings)
{
    // A provider's known refusal names its own setting; the lines below
    // only say what to check.
    const std::string_view explanation = ExplainReply(code, line, settings.serverName);
    if (!explanation.empty())
        return std::string(explanation);
    const std::string server = ServerAndPort(settings);
    const std::string_view subject = StatusSubject(line);
    // RFC 4954, section 6: 535 credentials invalid, 534 mechanism too weak,
    // 530 authentication required.
    if (code == 535 || code == 534 || code == 530)
        return "Der Server " + server +
               " hat die Anmeldung abgelehnt. Prüfen Sie Anmeldetyp, Kontoname "
               "und Passwort" +
               kCheckSettings;
    // X.1.*: addressing status (RFC 3463, section 3.3). Without an enhanced
    // code, 550, 551 and 553 refuse a mailbox (RFC 5321, section 4.2.3).
    const bool addressRefused = subject.empty() ? code == 550 || code == 551 || code == 553 : subject.substr(1) == ".1";
    if (addressRefused)
        return "Der Server " + server +
               " hat eine Adresse abgelehnt. Prüfen Sie die Empfänger und die "
               "Absenderadresse.";
    return {};
}

} // namespace

std::string FailureHint(const std::exception& failure, const Settings& settings)
{
    if (const auto* network = dynamic_cast<const NetworkError*>(&failure))
        return SocketHint(network->Code(), ServerAndPort(settings));
    if (const auto* tls = dynamic_cast<const TlsError*>(&failure))
        return TlsHint(tls->Failure(), ServerAndPort(settings));
    if (const auto* reply = dynamic_cast<const SmtpReplyError*>(&failure))
        return ReplyHint(reply->ReplyCode(), reply->what(), settings);
    return {};
}

std::string FailureText(const std::exception& failure, const Settings& settings)
{
    const std::string hint = FailureHint(failure, settings);
    // A server's reply line comes shown safely already (SmtpReplyError). The
    // detail of a TLS failure is the TLS library's or the system's text,
    // which the module that raises it cannot escape: it is shown here.
    const bool fromTlsLayer = dynamic_cast<const TlsError*>(&failure) != nullptr;
    std::string text = ErrorBoxText(fromTlsLayer ? platform::ShownText(failure.what()) : std::string(failure.what()));
    if (!hint.empty())
        text += "\n" + hint;
    return text;
}

} // namespace sendolin
