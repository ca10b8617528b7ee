// Small fixtures of the SMTP session tests.
#pragma once

#include "mail/Message.h"
#include "net/SocketApi.h"
#include "smtp/SmtpClient.h"
#include "support/FakeServer.h"
#include "support/MessageFixtures.h"

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin::test {

// The name the client greets a server with over a connection from the
// local address.
inline std::string HelloName(std::string_view localIp = "127.0.0.1")
{
    return SmtpClient::HelloName(Sockets().LocalHostName(), localIp);
}

// Connects to the server's port on host, delivers the message and closes the
// session in every case, as the send command does; the error of the
// connecting or the delivery, if any.
template <class Server>
std::exception_ptr DeliverAndClose(SmtpClient& smtp, Message& message, const Server& server,
                                   const std::string& host = "127.0.0.1")
{
    smtp.SetHost(host);
    smtp.SetPort(server.Port());
    std::exception_ptr error;
    try {
        smtp.ConnectToHost();
        smtp.DeliverMessage(message);
    } catch (...) {
        error = std::current_exception();
    }
    smtp.CloseConnection();
    return error;
}

// The base64 forms of the test's user name and password ("user", "secret"),
// and the keys under which the fake server answers them: it looks replies up
// by the first word of a line in upper case.
inline constexpr const char* UserLine = "dXNlcg==";
inline constexpr const char* PasswordLine = "c2VjcmV0";

// A server that offers AUTH LOGIN and takes the test's credentials.
inline SmtpResponder LoginServer(std::string ehloReply = "250-fake.test\r\n250-AUTH LOGIN\r\n250 HELP")
{
    SmtpResponder responder;
    responder.replies["EHLO"] = std::move(ehloReply);
    responder.replies["AUTH"] = "334 VXNlcm5hbWU6";
    responder.replies["DXNLCG=="] = "334 UGFzc3dvcmQ6";
    responder.replies["C2VJCMV0"] = "235 2.7.0 Authentication successful";
    return responder;
}

// The commands of a transcript: the message data between "Data" and the
// end-of-data line is left out (there is none when "Data" was refused).
inline std::vector<std::string> Commands(const std::vector<std::string>& lines)
{
    std::vector<std::string> commands;
    for (auto at = lines.begin(); at != lines.end(); ++at) {
        commands.push_back(*at);
        if (*at != "Data")
            continue;
        const auto end = std::find(at, lines.end(), ".");
        if (end != lines.end())
            at = end - 1;
    }
    return commands;
}

} // namespace sendolin::test
