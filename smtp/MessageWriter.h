// Writes one message as Internet message text (RFC 822, MIME after RFC 2045
// and 2046) to a byte sink: the header block, a blank line and the body, in
// one of three layouts chosen by the message's parts:
//   plain       no attachments, at most one text part: the message's own body;
//   mixed       at least one attachment: the own body (or, with two text
//               parts or more, a nested alternative body) and then every
//               attachment, base64-coded; "related" instead of "mixed" when an
//               attachment carries a Content-ID;
//   alternative no attachments, two text parts or more.
// The writer owns no connection: the sink decides where the text goes. Every
// line the writer makes ends in CR LF; the lines of the message's own texts
// are handed over as they are stored. Whatever the text must become on its
// way (message data lines of an SMTP DATA phase, say) is the sink's.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sendolin {

class Attachment;
class Message;
class TextPart;
class WorkProgress;

// Takes the message text, piece by piece, in order.
using ByteSink = std::function<void(std::string_view bytes)>;

// What a message holds: attachments, text parts, and attachments with a
// Content-ID (parts of a related body).
struct PartCounts {
    int Attachments = 0;
    int Texts = 0;
    int Related = 0;
};

class MessageWriter {
public:
    static constexpr std::string_view MixedBoundary = "=_NextPart_2rfksadvnqw3nerasdf";
    static constexpr std::string_view RelatedBoundary = "=_NextPart_2relrfksadvnqw3nerasdf";
    static constexpr std::string_view AlternativeBoundary = "=_NextPart_2altrfksadvnqw3nerasdf";

    // The content types the writer gives a message with parts.
    static std::string MixedContentType();
    static std::string RelatedContentType();
    static std::string AlternativeContentType();

    // Reports the coding of each part as a status and the writing of the
    // body as a work phase through progress.
    MessageWriter(ByteSink sink, WorkProgress& progress);

    // Writes the whole message. Exactly one text part raises Error
    // ("Ungültige Anzahl für Text. …") once the header block has gone out. The message
    // keeps the defaults filled into its parts; its ContentType is the one it
    // had before, also when the write fails.
    void WriteMessage(Message& message);

private:
    // Counts the parts, stores the matching content type (with CharSet
    // appended) in the message and writes the header block.
    PartCounts WriteMessageHeader(Message& message);

    // Writes everything after the blank line that ends the header block.
    void WriteMessageBody(Message& message, const PartCounts& counts);

    // Writes one part from its first header line to the blank line after its
    // content; the delimiter line before it is the caller's.
    void WriteTextPart(TextPart& part);
    // The file is coded while it goes to the sink; the part keeps the
    // defaults filled in.
    void WriteAttachmentPart(Attachment& part);

    // Writes the text and CR LF.
    void WriteLine(std::string_view text);

    void WritePlainBody(Message& message);
    void WriteOwnBodyAsPart(Message& message);
    void WriteTextParts(Message& message, std::string_view boundary);
    void WriteAttachments(Message& message, std::string_view boundary);
    void WriteDelimiter(std::string_view boundary);
    void WriteCloseDelimiter(std::string_view boundary);

    ByteSink sink_;
    WorkProgress& progress_;
};

} // namespace sendolin
