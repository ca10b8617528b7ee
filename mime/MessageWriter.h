// Writes one message as Internet message text (RFC 5322, MIME after RFC 2045
// and 2046) to a byte sink: the header block, a blank line and the body, in
// one of three layouts chosen by the message's parts:
//   plain       no attachments, at most one text part: the message's own body;
//   mixed       at least one attachment: the own body (or, with two text
//               parts or more, a nested alternative body) and then every
//               attachment; "related" instead of "mixed" when an attachment
//               carries a Content-ID;
//   alternative no attachments, two text parts or more.
// A message with an HTML body goes out as multipart/alternative: its own
// body as the text, then the HTML, which with the files it shows forms a
// multipart/related part; inside multipart/mixed when it has attachments.
// Each message gets a Message-ID and boundaries of its own. The message's
// own body goes out as 7bit when it is ASCII (or ISO-2022-JP), as 8bit when
// it is not and the transport takes 8-bit text, and as quoted-printable
// otherwise, when a line would exceed 998 octets or when it holds a control
// character other than TAB, CR, LF and FF.
// The writer owns no connection and changes nothing of the message: the
// fields it fills in (content type, transfer encoding, Message-ID) go into
// the header block it writes, not into the message. Every line the writer
// makes ends in CR LF; the lines of the message's own texts are handed over
// as they are stored. Whatever the text must become on its way (message
// data lines of an SMTP DATA phase, say) is the sink's.
#pragma once

#include "platform/Random.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

class Attachment;
class Coder;
class Message;
class MessageParts;
class TextPart;
struct WireShape;
class WorkProgress;

// Takes the message text, piece by piece, in order.
using ByteSink = std::function<void(std::string_view bytes)>;

// What a message holds: attachments, text parts, and attachments with a
// Content-ID (parts of a related body).
struct PartCounts {
    int attachments = 0;
    int texts = 0;
    int related = 0;
};

// Whether the way to the recipient takes 8-bit text: only when the server
// announced 8BITMIME (RFC 6152) does a body go out as 8bit.
enum class BodyTransport { SevenBit, EightBit };

// The message as WriteMessage would write it: its size in octets (0 when
// only the 8-bit bytes were looked for), whether any of them is 8-bit, and
// the size of each attachment's file as it was measured, in the order of
// the parts.
struct MessageMeasure {
    int64_t size = 0;
    bool eightBit = false;
    std::vector<int64_t> attachmentSizes;
};

// The boundaries of one message: the fixed texts below, each followed by
// the same random part.
struct Boundaries {
    std::string mixed;
    std::string related;
    std::string alternative;
};

class MessageWriter {
public:
    static constexpr std::string_view kMixedBoundary = "=_Sendolin_";
    static constexpr std::string_view kRelatedBoundary = "=_Sendolin_rel_";
    static constexpr std::string_view kAlternativeBoundary = "=_Sendolin_alt_";

    // Reports the coding of each part as a status and the writing of the
    // body as a work phase through progress. random gives the random parts
    // of boundaries and Message-IDs.
    MessageWriter(ByteSink sink, WorkProgress& progress, platform::RandomText random = platform::RandomToken);

    // SevenBit unless set: text that is written to be stored (a sent copy)
    // must be fit for any server it may later be sent to.
    void SetTransport(BodyTransport transport) { transport_ = transport; }

    // Writes the whole message. Exactly one text part raises Error
    // ("Ungültige Anzahl für Text. …") once the header block has gone out.
    // A message without a Message-ID goes out with a new one. Each
    // attachment's file is read to its end.
    void WriteMessage(const Message& message);
    // As above, but each attachment must hold the size measured before:
    // a file that has grown or shrunk since raises Error naming it, and no
    // byte beyond the measured size goes out.
    void WriteMessage(const Message& message, const MessageMeasure& measured);

    // What WriteMessage would write, measured without writing it: the text
    // is made as for the write, but each attachment is counted by the size of
    // its file, coded, and not coded. Raises what WriteMessage raises before
    // the attachments' content; nothing is reported through progress.
    MessageMeasure MeasureMessage(const Message& message) const;

    // Whether WriteMessage would write an 8-bit byte, and the attachments'
    // sizes, found without coding any text that goes out quoted-printable or
    // base64: those codings are 7-bit whatever they carry (RFC 2045,
    // sections 6.7 and 6.8). Raises what MeasureMessage raises.
    MessageMeasure MeasureEightBit(const Message& message) const;

private:
    // Writes the header block: the message's own fields with the content
    // type matching the counts and, for a message without parts, the
    // transfer encoding of its body. plainBody holds the shape of the own
    // body of a message without parts once it has been found, and is null
    // for any other message.
    void WriteMessageHeader(const Message& message, const PartCounts& counts, std::optional<WireShape>* plainBody);
    // Boundaries with a random part that no text line of the message holds.
    Boundaries ChooseBoundaries(const Message& message) const;

    // Writes everything after the blank line that ends the header block;
    // plainBody as for WriteMessageHeader.
    void WriteMessageBody(const Message& message, const PartCounts& counts, std::optional<WireShape>* plainBody);

    // Writes one part from its first header line to the blank line after its
    // content; the delimiter line before it is the caller's.
    void WriteTextPart(const TextPart& part);
    // The file is coded (or, for a message file, ended in CR LF line by
    // line) while it goes to the sink.
    void WriteAttachmentPart(const Attachment& part);
    // The part's header lines, with the type and transfer encoding it goes
    // out with, and the blank line after them.
    void WriteAttachmentHeader(const Attachment& part, std::string_view type, std::string_view transfer);

    // Writes the text and CR LF.
    void WriteLine(std::string_view text);

    // Writes the lines in the charset of their shape, as they are or
    // quoted-printable coded.
    void WriteBodyText(const std::vector<std::string>& lines, const WireShape& shape,
                       std::string_view transferEncoding);
    // Feeds every line in the charset of its shape, split at each line
    // break it holds, with CR LF to the coder and writes what comes out.
    void WriteCodedLines(const std::vector<std::string>& lines, const WireShape& shape, Coder& coder);

    // Writes the own body of a message without parts; its shape is found
    // here when the header has not needed it.
    void WritePlainBody(const Message& message, std::optional<WireShape>& shape);
    void WriteOwnBodyAsPart(const Message& message);
    void WriteTextParts(const Message& message, std::string_view boundary);
    // The text and the HTML of a message with an HTML body as a
    // multipart/alternative body part, from its first delimiter line to its
    // close delimiter.
    void WriteHtmlAlternative(const Message& message);
    void WriteAttachments(const MessageParts& parts, std::string_view boundary);
    void WriteDelimiter(std::string_view boundary);
    void WriteCloseDelimiter(std::string_view boundary);

    ByteSink sink_;
    WorkProgress& progress_;
    platform::RandomText random_;
    BodyTransport transport_ = BodyTransport::SevenBit;
    Boundaries boundaries_;
    // Set while measuring: the coded size of each attachment is added here
    // instead of coding its file, and the size of its file noted.
    MessageMeasure* measure_ = nullptr;
    // Set while writing with sizes measured before: the size each
    // attachment's file must hold, in the order of the parts.
    const std::vector<int64_t>* attachmentSizes_ = nullptr;
    // The number of attachments written so far in this write.
    size_t attachmentIndex_ = 0;
    // Set while only the 8-bit bytes are looked for: text that a 7-bit
    // coding carries is not coded at all.
    bool skipSevenBitCoding_ = false;

    // What a measure must find out: the size, or only the 8-bit bytes.
    enum class Measuring { SizeAndEightBit, EightBitOnly };
    MessageMeasure Measure(const Message& message, Measuring what) const;
    // Whether the text, coded with the transfer encoding, need not be coded
    // now because only its 8-bit bytes are looked for and it has none.
    bool SkipsCoding(std::string_view transferEncoding) const;
};

} // namespace sendolin
