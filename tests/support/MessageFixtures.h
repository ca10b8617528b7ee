// Small fixtures of the message writer tests: wire lines, repeatable random
// parts, and a writer whose text is recorded as SMTP message data.
#pragma once

#include "mail/Message.h"
#include "mime/MessageWriter.h"
#include "net/WorkProgress.h"
#include "platform/Random.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin::test {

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

// Text made into SMTP message data (RFC 5321, sections 2.3.8 and 4.5.2),
// written plainly, byte by byte, as the tests' own reference: a bare CR or LF
// becomes CR LF, and a line that begins with "." gets one more.
inline std::string DataLines(std::string_view text)
{
    std::string data;
    bool atLineStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            data += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            atLineStart = true;
            continue;
        }
        if (atLineStart && c == '.')
            data += '.';
        data += c;
        atLineStart = false;
    }
    return data;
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
    std::string written;
    WorkProgress progress;
    MessageWriter writer([&](std::string_view text) { written.append(text); }, progress, std::move(random));
    try {
        write(writer);
    } catch (...) {
        transcript.error = std::current_exception();
    }
    transcript.received = DataLines(written);
    return transcript;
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
