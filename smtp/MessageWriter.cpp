#include "smtp/MessageWriter.h"

#include "coders/CoderRegistry.h"
#include "mail/TextUtil.h"
#include "mail/Message.h"
#include "mail/MimeParameters.h"
#include "mail/TextCharset.h"
#include "net/WorkProgress.h"
#include "platform/Charsets.h"
#include "platform/Error.h"
#include "platform/MediaTypes.h"
#include "platform/Paths.h"
#include "platform/Stream.h"
#include "smtp/AttachmentStream.h"
#include "smtp/MessageId.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace sendolin {

// The charset a text goes out in, chosen for the whole text by the same rule
// as every header text (plain ASCII keeps none), and whether each of its
// lines fits into an SMTP line in that charset.
struct WireShape {
    std::string charset;
    bool linesFit = true;
};

namespace {

constexpr std::string_view Preamble = "This is a multi-part message in MIME format";
constexpr const char* kOneTextPart = "Ungültige Anzahl für Text. TIdText muß größer als 1 sein";
constexpr std::string_view StatusCodingText = "Text wird codiert";
constexpr std::string_view StatusCodingAttachment = "Anlage wird codiert";
// Eight blanks: the continuation of the part header fields the writer folds itself.
constexpr std::string_view FieldIndent = "        ";
// The random part of the boundaries: about 82 bits.
constexpr size_t kBoundaryRandomLength = 16;

// Puts the fields the writer fills in for one write back when the write
// ends, so that a later write of the same message without parts goes out
// plain, with the type the message was given (and CharSet appended once, not
// once per write), and every write gets a Message-ID of its own.
class WrittenFieldsKeeper {
public:
    explicit WrittenFieldsKeeper(Message& message)
        : message_(message),
          type_(message.ContentType()),
          transfer_(message.ContentTransferEncoding()),
          messageId_(message.MessageId())
    {
    }
    ~WrittenFieldsKeeper()
    {
        message_.SetContentType(std::move(type_));
        message_.SetContentTransferEncoding(std::move(transfer_));
        message_.SetMessageId(std::move(messageId_));
    }
    WrittenFieldsKeeper(const WrittenFieldsKeeper&) = delete;
    WrittenFieldsKeeper& operator=(const WrittenFieldsKeeper&) = delete;

private:
    Message& message_;
    std::string type_;
    std::string transfer_;
    std::string messageId_;
};

bool HasEightBitByte(std::string_view text)
{
    return platform::AsciiPrefixLength(text) != text.size();
}

bool HasEightBitText(const std::vector<std::string>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return HasEightBitByte(line); });
}

// RFC 5322, section 2.1.1, and RFC 5321, section 4.5.3.1.6: a line holds at
// most 998 octets before its CR LF; servers refuse longer ones.
constexpr size_t kMaxLineOctets = 998;

bool LinesFit(const std::vector<std::string>& lines)
{
    bool fit = true;
    for (const std::string& line : lines)
        ForEachLinePiece(line, [&fit](std::string_view piece) { fit = fit && piece.size() <= kMaxLineOctets; });
    return fit;
}

// Whether a piece of the lines holds more characters than a line holds
// octets. Each character takes at least one octet in every charset, so such
// text fits on lines in none of them.
bool FitsInNoCharset(const std::vector<std::string>& lines)
{
    const auto characters = [](std::string_view piece) {
        return std::count_if(piece.begin(), piece.end(),
                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    bool tooLong = false;
    for (const std::string& line : lines) {
        ForEachLinePiece(line, [&](std::string_view piece) {
            tooLong = tooLong || (piece.size() > kMaxLineOctets &&
                                  static_cast<size_t>(characters(piece)) > kMaxLineOctets);
        });
        if (tooLong)
            return true;
    }
    return false;
}

// The charset the lines go out in and whether they fit, found without
// converting them where the charset tells their lengths.
WireShape WireShapeOf(const std::vector<std::string>& lines)
{
    if (!HasEightBitText(lines))
        return {{}, LinesFit(lines)};
    CharsetFit fit = NarrowestCharsetFit(lines, kMaxLineOctets);
    return {std::move(fit.Charset), fit.Fits};
}

constexpr std::string_view kSevenBit = "7bit";
constexpr std::string_view kEightBit = "8bit";
constexpr std::string_view kQuotedPrintable = "quoted-printable";
constexpr std::string_view kBase64 = "base64";

// RFC 2045, section 6, and RFC 6152: 8-bit text goes out as 8bit only to a
// server that takes it; ASCII and ISO-2022-JP (7-bit, RFC 1468) go out as
// they are. Quoted-printable carries everything else, and every text with a
// line too long for SMTP, since its soft line breaks keep lines at 76.
std::string_view TransferEncodingOf(const WireShape& text, BodyTransport transport)
{
    const bool sevenBit = text.charset.empty() || text.charset == "ISO-2022-JP";
    if (!text.linesFit || (!sevenBit && transport != BodyTransport::EightBit))
        return kQuotedPrintable;
    return sevenBit ? kSevenBit : kEightBit;
}

std::string PlainTextType(const WireShape& text)
{
    return text.charset.empty() ? "text/plain" : "text/plain; charset=" + text.charset;
}

// Every text line of the message that may go out between boundary lines.
template <class Line>
void ForEachTextLine(const Message& message, Line&& line)
{
    for (const std::string& text : message.Body())
        line(text);
    const MessageParts& parts = message.Parts();
    for (int i = 0; i < parts.Count(); ++i) {
        if (const auto* part = dynamic_cast<const TextPart*>(&parts[i])) {
            for (const std::string& text : part->Body())
                line(text);
        }
    }
}

// Hands each line on in the charset it goes out in, converted one at a time
// as it is written, so that a long text is never held a second time.
template <class Write>
void ForEachWireLine(const std::vector<std::string>& lines, const WireShape& shape, Write&& write)
{
    const bool asTheyAre = shape.charset.empty() || shape.charset == "UTF-8";
    for (const std::string& line : lines) {
        if (asTheyAre) {
            write(std::string_view(line));
        } else {
            // The shape's charset was chosen as one that holds every line.
            const std::string converted = ConvertToCharset(line, shape.charset).value();
            write(std::string_view(converted));
        }
    }
}

PartCounts CountParts(const Message& message)
{
    PartCounts counts;
    const MessageParts& parts = message.Parts();
    for (int i = 0; i < parts.Count(); ++i) {
        if (dynamic_cast<const TextPart*>(&parts[i]) != nullptr) {
            ++counts.Texts;
        } else if (const auto* attachment = dynamic_cast<const Attachment*>(&parts[i])) {
            ++counts.Attachments;
            if (!attachment->ExtraHeaders().ReadValue("Content-ID").empty())
                ++counts.Related;
        }
    }
    return counts;
}

// The size of n bytes in base64 as the attachment coder writes them: each 57
// bytes a line of 76 characters and CR LF, the rest a shorter line.
int64_t Base64Size(int64_t n)
{
    const auto piece = static_cast<int64_t>(AttachmentStream::PieceSize);
    const int64_t rest = n % piece;
    return n / piece * 78 + (rest == 0 ? 0 : (rest + 2) / 3 * 4 + 2);
}

// The name of the file without its folder: the full path would hand the
// recipient the sender's folder names. Only the system's separators cut it
// ("/" on Linux, where "\" and ":" are part of a name; "\", "/" and ":" on
// Windows).
std::string_view AnnouncedFileName(std::string_view path)
{
    return platform::FileNameOfPath(path);
}

std::string Quoted(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append("\"").append(text).append("\"");
    return quoted;
}

} // namespace

MessageWriter::MessageWriter(ByteSink sink, WorkProgress& progress, platform::RandomText random)
    : sink_(std::move(sink)), progress_(progress), random_(std::move(random))
{
}

void MessageWriter::WriteMessage(Message& message)
{
    const WrittenFieldsKeeper keeper(message);
    if (message.MessageId().empty())
        message.SetMessageId(NewMessageId(message.From().Address(), random_));
    const PartCounts counts = CountParts(message);
    if (counts.Attachments > 0 || counts.Texts > 0)
        boundaries_ = ChooseBoundaries(message);
    // The shape of the own body of a message without parts, found when the
    // header block or the body first needs it.
    std::optional<WireShape> plainShape;
    std::optional<WireShape>* const plainBody = counts.Attachments == 0 && counts.Texts == 0 ? &plainShape : nullptr;
    WriteMessageHeader(message, counts, plainBody);
    // A single alternative is no alternative; the header block has gone out
    // by now, and nothing follows it.
    if (counts.Texts == 1)
        throw Error(kOneTextPart);
    WriteLine({});
    WriteMessageBody(message, counts, plainBody);
}

MessageMeasure MessageWriter::MeasureMessage(Message& message) const
{
    return Measure(message, Measuring::SizeAndEightBit);
}

bool MessageWriter::HoldsEightBitText(Message& message) const
{
    return Measure(message, Measuring::EightBitOnly).eightBit;
}

MessageMeasure MessageWriter::Measure(Message& message, Measuring what) const
{
    WorkProgress unseen;
    MessageMeasure measure;
    MessageWriter counter(
        [&measure](std::string_view bytes) {
            measure.size += static_cast<int64_t>(bytes.size());
            measure.eightBit = measure.eightBit || HasEightBitByte(bytes);
        },
        unseen, random_);
    counter.transport_ = transport_;
    counter.measuredContent_ = &measure.size;
    counter.skipSevenBitCoding_ = what == Measuring::EightBitOnly;
    counter.WriteMessage(message);
    return measure;
}

// RFC 2046, section 5.1.1: no line of a body part may hold its boundary.
// Attachments are base64, whose alphabet has no "_"; text lines are checked,
// and a random part that one of them holds is drawn again.
Boundaries MessageWriter::ChooseBoundaries(const Message& message) const
{
    for (;;) {
        const std::string random = "_" + random_(kBoundaryRandomLength);
        Boundaries boundaries{std::string(MixedBoundary) + random, std::string(RelatedBoundary) + random,
                              std::string(AlternativeBoundary) + random};
        bool taken = false;
        ForEachTextLine(message, [&](const std::string& line) {
            for (const std::string* boundary : {&boundaries.mixed, &boundaries.related, &boundaries.alternative})
                taken = taken || line.find(*boundary) != std::string::npos;
        });
        if (!taken)
            return boundaries;
    }
}

void MessageWriter::WriteMessageHeader(Message& message, const PartCounts& counts,
                                       std::optional<WireShape>* plainBody)
{
    if (counts.Related > 0) {
        message.SetContentType("multipart/related; type=" + Quoted("multipart/alternative") +
                               "; boundary=" + Quoted(boundaries_.related));
    } else if (counts.Attachments > 0) {
        message.SetContentType("multipart/mixed; boundary=" + Quoted(boundaries_.mixed));
    } else if (counts.Texts > 0) {
        // The top-level alternative body uses the mixed boundary.
        message.SetContentType("multipart/alternative; boundary=" + Quoted(boundaries_.mixed));
    }
    if (!message.CharSet().empty()) {
        message.SetContentType(message.ContentType().empty() ? message.CharSet()
                                                             : message.ContentType() + ";" + message.CharSet());
    }

    // Text with 8-bit bytes must say which charset they are in (RFC 2045,
    // section 5); without the label a reader takes them as US-ASCII and
    // shows the umlauts as garbage. How the text is coded is said whenever
    // it is not plain 7-bit ASCII.
    if (plainBody != nullptr && SameText(message.ContentType(), "text/plain")) {
        // While only 8-bit bytes are looked for, a body that fits on lines
        // in no charset goes out quoted-printable, 7-bit whatever it
        // carries, and is not looked at; the charset the header names in
        // ASCII is then not looked for.
        if (skipSevenBitCoding_ && message.ContentTransferEncoding().empty() && FitsInNoCharset(message.Body()))
            *plainBody = WireShape{"UTF-8", false};
        else
            *plainBody = WireShapeOf(message.Body());
        const WireShape& body = **plainBody;
        const std::string_view transfer = TransferEncodingOf(body, transport_);
        message.SetContentType(PlainTextType(body));
        if (message.ContentTransferEncoding().empty() && (!body.charset.empty() || transfer != kSevenBit))
            message.SetContentTransferEncoding(std::string(transfer));
    }

    for (const std::string& line : message.GenerateHeaderBlock().Lines())
        WriteLine(line);
}

void MessageWriter::WriteMessageBody(Message& message, const PartCounts& counts,
                                     std::optional<WireShape>* plainBody)
{
    const WorkPhase phase(progress_, WorkMode::Write, 0);

    if (counts.Attachments > 0) {
        const std::string& boundary = counts.Related > 0 ? boundaries_.related : boundaries_.mixed;
        WriteLine(Preamble);
        WriteLine({});
        WriteDelimiter(boundary);
        if (counts.Texts <= 1) {
            WriteOwnBodyAsPart(message);
        } else {
            WriteLine("Content-Type: multipart/alternative; ");
            WriteLine(std::string(FieldIndent) + "boundary=" + Quoted(boundaries_.alternative));
            WriteLine({});
            WriteTextParts(message, boundaries_.alternative);
            WriteCloseDelimiter(boundaries_.alternative);
        }
        WriteAttachments(message, boundary);
        WriteCloseDelimiter(boundary);
    } else if (counts.Texts >= 2) {
        WriteLine(Preamble);
        WriteLine({});
        WriteTextParts(message, boundaries_.mixed);
        WriteCloseDelimiter(boundaries_.mixed);
    } else {
        WritePlainBody(message, *plainBody);
    }
}

void MessageWriter::WritePlainBody(const Message& message, std::optional<WireShape>& shape)
{
    progress_.ReportStatus(ConnectionStatus::Text, StatusCodingText);
    const std::string_view transfer = message.ContentTransferEncoding();
    if (SkipsCoding(transfer))
        return;
    if (!shape)
        shape = WireShapeOf(message.Body());
    WriteBodyText(message.Body(), *shape, transfer);
}

void MessageWriter::WriteOwnBodyAsPart(Message& message)
{
    const WireShape shape = WireShapeOf(message.Body());
    const std::string_view transfer = TransferEncodingOf(shape, transport_);
    WriteLine("Content-Type: " + PlainTextType(shape));
    WriteLine("Content-Transfer-Encoding: " + std::string(transfer));
    WriteLine({});
    WriteBodyText(message.Body(), shape, transfer);
}

void MessageWriter::WriteBodyText(const std::vector<std::string>& lines, const WireShape& shape,
                                  std::string_view transferEncoding)
{
    if (!SameText(transferEncoding, kQuotedPrintable)) {
        ForEachWireLine(lines, shape, [this](std::string_view line) { WriteLine(line); });
        return;
    }
    if (SkipsCoding(transferEncoding))
        return;
    const std::unique_ptr<Coder> coder =
        CoderRegistry().FindCoder("text/plain", kQuotedPrintable, CoderDirection::Encoder).CreateCoder();
    WriteCodedLines(lines, shape, *coder);
}

void MessageWriter::WriteCodedLines(const std::vector<std::string>& lines, const WireShape& shape, Coder& coder)
{
    // The sink sees the coded lines, not the text before coding: a soft line
    // break of quoted-printable can put a "." at the start of a line. The
    // coded lines go to it in blocks, so that a long text is handed on in
    // few large pieces.
    constexpr std::size_t kBlockSize = 65536;
    std::string block;
    block.reserve(kBlockSize + kBlockSize / 2);
    ForEachWireLine(lines, shape, [&](std::string_view line) {
        ForEachLinePiece(line, [&](std::string_view piece) {
            coder.CodeLine(piece, block);
            if (block.size() >= kBlockSize) {
                sink_(block);
                block.clear();
            }
        });
    });
    if (!block.empty())
        sink_(block);
}

void MessageWriter::WriteTextParts(Message& message, std::string_view boundary)
{
    MessageParts& parts = message.Parts();
    for (int i = 0; i < parts.Count(); ++i) {
        if (auto* text = dynamic_cast<TextPart*>(&parts[i])) {
            WriteDelimiter(boundary);
            progress_.ReportStatus(ConnectionStatus::Text, StatusCodingText);
            WriteTextPart(*text);
        }
    }
}

void MessageWriter::WriteAttachments(Message& message, std::string_view boundary)
{
    MessageParts& parts = message.Parts();
    for (int i = 0; i < parts.Count(); ++i) {
        if (auto* attachment = dynamic_cast<Attachment*>(&parts[i])) {
            WriteLine({});
            WriteDelimiter(boundary);
            progress_.ReportStatus(ConnectionStatus::Text, StatusCodingAttachment);
            WriteAttachmentPart(*attachment);
        }
    }
}

void MessageWriter::WriteTextPart(TextPart& part)
{
    if (part.ContentType().empty())
        part.SetContentType("text/plain");
    if (part.ContentTransfer().empty())
        part.SetContentTransfer(kQuotedPrintable);
    const std::unique_ptr<Coder> coder =
        CoderRegistry().FindCoder(part.ContentType(), part.ContentTransfer(), CoderDirection::Encoder).CreateCoder();

    WriteLine("Content-Type: " + part.ContentType());
    WriteLine("Content-Transfer-Encoding: " + part.ContentTransfer());
    for (const std::string& line : part.ExtraHeaders().Lines())
        WriteLine(line);
    WriteLine({});

    // The part's own content type stays as it was given; its text is coded
    // in the charset its lines need.
    if (!SkipsCoding(part.ContentTransfer()))
        WriteCodedLines(part.Body(), WireShapeOf(part.Body()), *coder);
    WriteLine({});
}

bool MessageWriter::SkipsCoding(std::string_view transferEncoding) const
{
    return skipSevenBitCoding_ && (SameText(transferEncoding, kQuotedPrintable) || SameText(transferEncoding, kBase64));
}

void MessageWriter::WriteAttachmentPart(Attachment& part)
{
    if (part.ContentTransfer().empty())
        part.SetContentTransfer(std::string(kBase64));
    if (part.ContentDisposition().empty())
        part.SetContentDisposition("attachment");
    const CoderEntry& coderClass =
        CoderRegistry().FindCoder(part.ContentType(), part.ContentTransfer(), CoderDirection::Encoder);
    // A reader shows a text or a PDF itself only when it knows the type; the
    // bytes still go out in base64, unchanged whatever their line ends.
    if (part.ContentTransfer() == kBase64 && part.ContentType().empty())
        part.SetContentType(platform::MediaTypes::System().TypeOf(AnnouncedFileName(part.FileName())));

    if (measuredContent_ != nullptr) {
        platform::FileStream source(part.FileName(), platform::FileStream::Mode::OpenRead);
        WriteAttachmentHeader(part);
        *measuredContent_ += Base64Size(source.Size());
        WriteLine({});
        return;
    }

    const std::unique_ptr<Coder> coder = coderClass.CreateCoder();
    coder->SetAppendLineEnd(true);

    // Opened before its header lines go out: a file that cannot be opened
    // stops the message right after the delimiter.
    AttachmentStream content(part.FileName());

    WriteAttachmentHeader(part);
    content.WriteCoded(*coder, sink_);
    WriteLine({});
}

void MessageWriter::WriteAttachmentHeader(const Attachment& part)
{
    const std::string_view name = AnnouncedFileName(part.FileName());
    WriteLine("Content-Type: " + part.ContentType() + ";");
    WriteLine(std::string(FieldIndent) + NameParameter(name));
    WriteLine("Content-Transfer-Encoding: " + part.ContentTransfer());
    WriteLine("Content-Disposition: " + part.ContentDisposition() + ";");
    const std::vector<std::string> fileName = FileNameParameter(name);
    for (size_t i = 0; i < fileName.size(); ++i)
        WriteLine(std::string(FieldIndent) + fileName[i] + (i + 1 < fileName.size() ? ";" : ""));
    for (const std::string& line : part.ExtraHeaders().Lines())
        WriteLine(line);
    WriteLine({});
}

void MessageWriter::WriteLine(std::string_view text)
{
    // The line and its end go to the sink in one piece.
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text).append("\r\n");
    sink_(line);
}

void MessageWriter::WriteDelimiter(std::string_view boundary)
{
    std::string line("--");
    line.append(boundary);
    WriteLine(line);
}

void MessageWriter::WriteCloseDelimiter(std::string_view boundary)
{
    std::string line("--");
    line.append(boundary).append("--");
    WriteLine(line);
}

} // namespace sendolin
