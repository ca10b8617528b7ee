// Writes one message to the connection as Internet message text (RFC 822,
// MIME after RFC 2045 and 2046): the header block, a blank line and the body,
// in one of three layouts chosen by the message's parts:
//   plain       no attachments, at most one text part: the message's own body;
//   mixed       at least one attachment: the own body (or, with two text
//               parts or more, a nested alternative body) and then every
//               attachment, base64-coded; "related" instead of "mixed" when an
//               attachment carries a Content-ID;
//   alternative no attachments, two text parts or more.
// Everything it sends is message data inside an SMTP DATA phase: every line
// ends in CR LF, no bare CR or LF goes out, and every line that begins with
// "." gets one more in front (RFC 5321, section 4.5.2). The end-of-data line
// is the caller's.
#pragma once

#include "net/TcpClient.h"

#include <string>
#include <string_view>

namespace sendolin {

class Attachment;
class Message;
class TextPart;

// What a message holds: attachments, text parts, and attachments with a
// Content-ID (parts of a related body).
struct PartCounts {
    int Attachments = 0;
    int Texts = 0;
    int Related = 0;
};

class MessageWriter : public TcpClient {
public:
    static constexpr std::string_view MixedBoundary = "=_NextPart_2rfksadvnqw3nerasdf";
    static constexpr std::string_view RelatedBoundary = "=_NextPart_2relrfksadvnqw3nerasdf";
    static constexpr std::string_view AlternativeBoundary = "=_NextPart_2altrfksadvnqw3nerasdf";

    // The content types the writer gives a message with parts.
    static std::string MixedContentType();
    static std::string RelatedContentType();
    static std::string AlternativeContentType();

    MessageWriter() = default;

    // Writes the whole message. Exactly one text part raises Error
    // ("Ungültige Anzahl für Text. …") once the header block has gone out. The message
    // keeps the defaults filled into its parts; its ContentType is the one it
    // had before, also when the write fails.
    virtual void WriteMessage(Message& message);

    // Counts the parts, stores the matching content type (with CharSet
    // appended) in the message and sends the header block.
    virtual PartCounts WriteMessageHeader(Message& message);

    // Sends everything after the blank line that ends the header block.
    virtual void WriteMessageBody(Message& message, const PartCounts& counts);

    // Sends one part from its first header line to the blank line after its
    // content; the delimiter line before it is the caller's.
    virtual void WriteTextPart(TextPart& part);
    // The file is coded completely into a temporary file, which is then
    // streamed and deleted; the part keeps the defaults filled in and names
    // the (deleted) temporary file in TempFilePath.
    virtual void WriteAttachmentPart(Attachment& part);

protected:
    // Sends text as message data lines: split at CR LF, LF and CR, each
    // piece dot-stuffed and sent with CR LF. An empty text sends one empty line.
    void SendDataLine(std::string_view text);

private:
    void WritePlainBody(Message& message, bool convertJapanese);
    void WriteOwnBodyAsPart(Message& message);
    void WriteTextParts(Message& message, std::string_view boundary);
    void WriteAttachments(Message& message, std::string_view boundary);
    void SendDelimiter(std::string_view boundary);
    void SendCloseDelimiter(std::string_view boundary);
};

} // namespace sendolin
