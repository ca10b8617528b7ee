// Small fixtures of the message writer and SMTP session tests.
#pragma once

#include "mail/Message.h"
#include "net/WorkProgress.h"
#include "smtp/DataLineFilter.h"
#include "mime/MessageWriter.h"
#include "net/SocketApi.h"
#include "smtp/SmtpClient.h"
#include "support/FakeServer.h"

#include <algorithm>
#include <exception>
#include <memory>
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

// Connects to the server on 127.0.0.1, delivers the message and closes the
// session in every case, as the send command does; the error of the
// delivery, if any.
inline std::exception_ptr DeliverAndClose(SmtpClient& smtp, Message& message, const FakeServer& server)
{
    smtp.SetHost("127.0.0.1");
    smtp.SetPort(server.Port());
    smtp.ConnectToHost();
    std::exception_ptr error;
    try {
        smtp.DeliverMessage(message);
    } catch (...) {
        error = std::current_exception();
    }
    smtp.CloseConnection();
    return error;
}

// The lines as they go on the wire, each with its CR LF.
inline std::string Wire(const std::vector<std::string>& lines)
{
    std::string wire;
    for (const std::string& line : lines)
        wire.append(line).append("\r\n");
    return wire;
}

// True when every CR is followed by LF and every LF preceded by CR.
inline bool OnlyCrLfLineEnds(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            return false;
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return false;
    }
    return true;
}

// A random source for messages that come out the same each time: the n-th
// call gives the n-th letter as often as asked, the last letter again once
// all have been used.
inline platform::RandomText RepeatedLetters(std::string letters = "r")
{
    auto calls = std::make_shared<size_t>(0);
    return [letters = std::move(letters), calls](size_t length) {
        const char letter = letters[std::min(*calls, letters.size() - 1)];
        ++*calls;
        return std::string(length, letter);
    };
}

// The boundaries of a message written with RepeatedLetters("r").
inline std::string Boundary(std::string_view fixedPart, char letter = 'r')
{
    return std::string(fixedPart) + std::string(16, letter);
}

// What a message writer wrote, made into message data as the SMTP client
// sends it, and the error that ended the writing, if any.
struct WriterTranscript {
    std::string received;
    std::exception_ptr error;
};

// Lets write use a writer whose text goes, as message data, into the
// transcript; no connection is involved.
template <class Write>
WriterTranscript RecordWriter(Write&& write, platform::RandomText random = RepeatedLetters())
{
    WriterTranscript transcript;
    WorkProgress progress;
    DataLineFilter filter;
    MessageWriter writer([&](std::string_view text) { filter.Append(text, transcript.received); }, progress,
                         std::move(random));
    try {
        write(writer);
    } catch (...) {
        transcript.error = std::current_exception();
    }
    return transcript;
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

// The header block that the message generates with the given content type,
// as it goes on the wire; the message's own content type is left as it was.
inline std::string HeaderWire(Message& message, const std::string& contentType)
{
    const std::string saved = message.ContentType();
    message.SetContentType(contentType);
    const std::string wire = Wire(message.GenerateHeaderBlock().Lines());
    message.SetContentType(saved);
    return wire;
}

} // namespace sendolin::test
