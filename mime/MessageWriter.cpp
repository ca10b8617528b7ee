#include "mime/MessageWriter.h"

#include "coders/CoderRegistry.h"
#include "mail/Message.h"
#include "mail/MimeParameters.h"
#include "mail/TextCharset.h"
#include "mail/TextUtil.h"
#include "mime/AttachmentStream.h"
#include "mime/FileScan.h"
#include "mime/MessageId.h"
#include "net/WorkProgress.h"
#include "platform/Charsets.h"
#include "platform/Error.h"
#include "platform/MediaTypes.h"
#include "platform/Paths.h"
#include "platform/Stream.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace sendolin {

// The charset a text goes out in, chosen for the whole text by the same rule
// as every header text (plain ASCII keeps none), and whether each of its
// lines fits into an SMTP line in that charset and holds no control
// character that only a coding carries.
struct WireShape {
    std::string charset;
    bool linesFit = true;
};

namespace {

constexpr std::string_view kPreamble = "This is a multi-part message in MIME format";
constexpr const char* kOneTextPart = "Ungültige Anzahl für Text. Es müssen mindestens zwei Textteile vorhanden sein";
constexpr std::string_view kStatusCodingText = "Text wird codiert";
constexpr std::string_view kStatusCodingAttachment = "Anlage wird codiert";
// Eight blanks: the continuation of the part header fields the writer folds itself.
constexpr std::string_view kFieldIndent = "        ";
// The random part of the boundaries: about 82 bits.
constexpr size_t kBoundaryRandomLength = 16;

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

bool LinesFit(const std::vector<std::string>& lines, size_t maxOctets = kMaxLineOctets)
{
    bool fit = true;
    for (const std::string& line : lines)
        ForEachLinePiece(line, [&](std::string_view piece) { fit = fit && piece.size() <= maxOctets; });
    return fit;
}

// RFC 2045, section 2.7: 7bit and 8bit text holds no NUL, and readers and
// servers cut lines or refuse the message at other control characters; only
// TAB, CR, LF and FF (a page break in plain text) go out as they are. DEL
// counts as a control character too.
bool HoldsControlCharacter(const std::vector<std::string>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return std::any_of(line.begin(), line.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 32 && c != '\t' && c != '\r' && c != '\n' && c != '\f') || byte == 127;
        });
    });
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
            tooLong =
                tooLong || (piece.size() > kMaxLineOctets && static_cast<size_t>(characters(piece)) > kMaxLineOctets);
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
    const bool controls = HoldsControlCharacter(lines);
    if (!HasEightBitText(lines))
        return {{}, LinesFit(lines) && !controls};
    CharsetFit fit = NarrowestCharsetFit(lines, kMaxLineOctets);
    return {std::move(fit.Charset), fit.Fits && !controls};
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

// A flowed text says so (RFC 3676, section 4.1), so that a reader joins its
// soft-broken lines again.
std::string PlainTextType(const WireShape& text, bool flowed)
{
    std::string type = text.charset.empty() ? "text/plain" : "text/plain; charset=" + text.charset;
    if (flowed)
        type += "; format=flowed";
    return type;
}

// RFC 5322, section 2.1.1: lines SHOULD hold at most 78 characters. HTML
// is written in lines of any length, and its line breaks mean nothing to
// it, so quoted-printable carries longer ones in lines that fit.
constexpr size_t kHtmlLineOctets = 78;

// HTML goes out in UTF-8 whatever it holds: its own charset declaration,
// which the program sets to UTF-8, must not contradict the part's.
WireShape HtmlShape(const std::vector<std::string>& lines)
{
    return {HasEightBitText(lines) ? "UTF-8" : "", LinesFit(lines, kHtmlLineOctets) && !HoldsControlCharacter(lines)};
}

// Every text line of the message that may go out between boundary lines.
template <class Line>
void ForEachTextLine(const Message& message, Line&& line)
{
    for (const std::string& text : message.Body())
        line(text);
    for (const std::string& text : message.Html())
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
            ++counts.texts;
        } else if (const auto* attachment = dynamic_cast<const Attachment*>(&parts[i])) {
            ++counts.attachments;
            if (!attachment->ExtraHeaders().ReadValue("Content-ID").empty())
                ++counts.related;
        }
    }
    return counts;
}

// The size of n bytes in base64 as the attachment coder writes them: each 57
// bytes a line of 76 characters and CR LF, the rest a shorter line.
int64_t Base64Size(int64_t n)
{
    const auto piece = static_cast<int64_t>(AttachmentStream::kPieceSize);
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

// How one attachment goes out: its content type (with a text's charset), its
// transfer encoding and whether its file goes out as the lines it holds.
// A type or transfer encoding set on the part is kept; the other is chosen
// by the file's name and bytes.
struct AttachmentForm {
    std::string type;
    std::string transfer;
    bool asLines = false;
    bool eightBit = false;
};

AttachmentForm FormOf(const Attachment& part, BodyTransport transport)
{
    AttachmentForm form{part.ContentType(), part.ContentTransferEncoding()};
    if (!form.transfer.empty() || !form.type.empty()) {
        if (form.transfer.empty())
            form.transfer = kBase64;
        return form;
    }
    form.transfer = kBase64;
    // A reader shows a text or a PDF itself only when it knows the type.
    form.type = platform::MediaTypes::System().TypeOf(AnnouncedFileName(part.FileName()));
    if (SameText(form.type, "message/rfc822")) {
        // RFC 2046, section 5.2.1: a message part is 7bit or 8bit, never
        // coded; a file that cannot go out as lines goes out as bytes.
        const FileScan scan = ScanFile(part.FileName());
        if (scan.FitsOnLines() && (scan.ascii || transport == BodyTransport::EightBit)) {
            form.transfer = scan.ascii ? kSevenBit : kEightBit;
            form.asLines = true;
            form.eightBit = !scan.ascii;
        } else {
            form.type = "application/octet-stream";
        }
    } else if (SameText(form.type.substr(0, 5), "text/")) {
        // RFC 2046, section 4.1.2: without a charset a reader takes the text
        // as US-ASCII. The bytes still go out in base64, unchanged.
        const std::string charset = ScanFile(part.FileName()).Charset();
        if (!charset.empty())
            form.type += "; charset=" + charset;
    }
    return form;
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
    : sink_(std::move(sink)),
      progress_(progress),
      random_(std::move(random))
{}

void MessageWriter::WriteMessage(const Message& message, const MessageMeasure& measured)
{
    attachmentSizes_ = &measured.attachmentSizes;
    try {
        WriteMessage(message);
    } catch (...) {
        attachmentSizes_ = nullptr;
        throw;
    }
    attachmentSizes_ = nullptr;
}

void MessageWriter::WriteMessage(const Message& message)
{
    attachmentIndex_ = 0;
    const PartCounts counts = CountParts(message);
    if (counts.attachments > 0 || counts.texts > 0 || !message.Html().empty())
        boundaries_ = ChooseBoundaries(message);
    // The shape of the own body of a message without parts, found when the
    // header block or the body first needs it.
    std::optional<WireShape> plainShape;
    std::optional<WireShape>* const plainBody =
        counts.attachments == 0 && counts.texts == 0 && message.Html().empty() ? &plainShape : nullptr;
    WriteMessageHeader(message, counts, plainBody);
    // A single alternative is no alternative; the header block has gone out
    // by now, and nothing follows it.
    if (counts.texts == 1)
        throw Error(kOneTextPart);
    WriteLine({});
    WriteMessageBody(message, counts, plainBody);
}

MessageMeasure MessageWriter::MeasureMessage(const Message& message) const
{
    return Measure(message, Measuring::SizeAndEightBit);
}

MessageMeasure MessageWriter::MeasureEightBit(const Message& message) const
{
    MessageMeasure measure = Measure(message, Measuring::EightBitOnly);
    measure.size = 0;
    return measure;
}

MessageMeasure MessageWriter::Measure(const Message& message, Measuring what) const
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
    counter.measure_ = &measure;
    counter.skipSevenBitCoding_ = what == Measuring::EightBitOnly;
    counter.WriteMessage(message);
    return measure;
}

// RFC 2046, section 5.1.1: no line of a body part may hold its boundary.
// Attachments are base64, whose alphabet has no "_", or message lines,
// which a boundary of this random part may meet once in 2^82 messages; text
// lines are checked, and a random part that one of them holds is drawn
// again.
Boundaries MessageWriter::ChooseBoundaries(const Message& message) const
{
    for (;;) {
        const std::string random = random_(kBoundaryRandomLength);
        Boundaries boundaries{std::string(kMixedBoundary) + random, std::string(kRelatedBoundary) + random,
                              std::string(kAlternativeBoundary) + random};
        bool taken = false;
        ForEachTextLine(message, [&](const std::string& line) {
            for (const std::string* boundary : {&boundaries.mixed, &boundaries.related, &boundaries.alternative})
                taken = taken || line.find(*boundary) != std::string::npos;
        });
        if (!taken)
            return boundaries;
    }
}

void MessageWriter::WriteMessageHeader(const Message& message, const PartCounts& counts,
                                       std::optional<WireShape>* plainBody)
{
    HeaderOverrides fields{message.ContentType(), message.ContentTransferEncoding(), message.MessageId()};
    if (fields.messageId.empty())
        fields.messageId = NewMessageId(message.From().Address(), random_);
    if (!message.Html().empty()) {
        fields.contentType = counts.attachments > 0
                                 ? "multipart/mixed; boundary=" + Quoted(boundaries_.mixed)
                                 : "multipart/alternative; boundary=" + Quoted(boundaries_.alternative);
    } else if (counts.related > 0) {
        fields.contentType =
            "multipart/related; type=" + Quoted("multipart/alternative") + "; boundary=" + Quoted(boundaries_.related);
    } else if (counts.attachments > 0) {
        fields.contentType = "multipart/mixed; boundary=" + Quoted(boundaries_.mixed);
    } else if (counts.texts > 0) {
        // The top-level alternative body uses the mixed boundary.
        fields.contentType = "multipart/alternative; boundary=" + Quoted(boundaries_.mixed);
    }

    // Text with 8-bit bytes must say which charset they are in (RFC 2045,
    // section 5); without the label a reader takes them as US-ASCII and
    // shows the umlauts as garbage. How the text is coded is said whenever
    // it is not plain 7-bit ASCII.
    if (plainBody != nullptr && SameText(fields.contentType, "text/plain")) {
        // While only 8-bit bytes are looked for, a body that fits on lines
        // in no charset goes out quoted-printable, 7-bit whatever it
        // carries, and is not looked at; the charset the header names in
        // ASCII is then not looked for.
        if (skipSevenBitCoding_ && fields.contentTransferEncoding.empty() && FitsInNoCharset(message.Body()))
            *plainBody = WireShape{"UTF-8", false};
        else
            *plainBody = WireShapeOf(message.Body());
        const WireShape& body = **plainBody;
        const std::string_view transfer = TransferEncodingOf(body, transport_);
        fields.contentType = PlainTextType(body, message.FlowedBody());
        if (fields.contentTransferEncoding.empty() && (!body.charset.empty() || transfer != kSevenBit))
            fields.contentTransferEncoding = transfer;
    }

    for (const std::string& line : message.GenerateHeaderBlock(fields).Lines())
        WriteLine(line);
}

void MessageWriter::WriteMessageBody(const Message& message, const PartCounts& counts,
                                     std::optional<WireShape>* plainBody)
{
    const WorkPhase phase(progress_, WorkMode::Write, 0);

    if (!message.Html().empty()) {
        WriteLine(kPreamble);
        WriteLine({});
        if (counts.attachments > 0) {
            WriteDelimiter(boundaries_.mixed);
            WriteLine("Content-Type: multipart/alternative;");
            WriteLine(std::string(kFieldIndent) + "boundary=" + Quoted(boundaries_.alternative));
            WriteLine({});
        }
        WriteHtmlAlternative(message);
        if (counts.attachments > 0) {
            WriteAttachments(message.Parts(), boundaries_.mixed);
            WriteCloseDelimiter(boundaries_.mixed);
        }
    } else if (counts.attachments > 0) {
        const std::string& boundary = counts.related > 0 ? boundaries_.related : boundaries_.mixed;
        WriteLine(kPreamble);
        WriteLine({});
        WriteDelimiter(boundary);
        if (counts.texts <= 1) {
            WriteOwnBodyAsPart(message);
        } else {
            WriteLine("Content-Type: multipart/alternative; ");
            WriteLine(std::string(kFieldIndent) + "boundary=" + Quoted(boundaries_.alternative));
            WriteLine({});
            WriteTextParts(message, boundaries_.alternative);
            WriteCloseDelimiter(boundaries_.alternative);
        }
        WriteAttachments(message.Parts(), boundary);
        WriteCloseDelimiter(boundary);
    } else if (counts.texts >= 2) {
        WriteLine(kPreamble);
        WriteLine({});
        WriteTextParts(message, boundaries_.mixed);
        WriteCloseDelimiter(boundaries_.mixed);
    } else {
        WritePlainBody(message, *plainBody);
    }
}

void MessageWriter::WritePlainBody(const Message& message, std::optional<WireShape>& shape)
{
    progress_.ReportStatus(ConnectionStatus::Text, kStatusCodingText);
    if (!shape)
        shape = WireShapeOf(message.Body());
    // The transfer encoding as the header block named it: the message's own
    // when it has one, else the one its shape needs.
    std::string_view transfer = message.ContentTransferEncoding();
    if (transfer.empty() && SameText(message.ContentType(), "text/plain"))
        transfer = TransferEncodingOf(*shape, transport_);
    if (SkipsCoding(transfer))
        return;
    WriteBodyText(message.Body(), *shape, transfer);
}

void MessageWriter::WriteOwnBodyAsPart(const Message& message)
{
    const WireShape shape = WireShapeOf(message.Body());
    const std::string_view transfer = TransferEncodingOf(shape, transport_);
    WriteLine("Content-Type: " + PlainTextType(shape, message.FlowedBody()));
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
    const std::unique_ptr<Coder> coder = CoderRegistry().FindCoder("text/plain", kQuotedPrintable).CreateCoder();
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

void MessageWriter::WriteTextParts(const Message& message, std::string_view boundary)
{
    const MessageParts& parts = message.Parts();
    for (int i = 0; i < parts.Count(); ++i) {
        if (const auto* text = dynamic_cast<const TextPart*>(&parts[i])) {
            WriteDelimiter(boundary);
            progress_.ReportStatus(ConnectionStatus::Text, kStatusCodingText);
            WriteTextPart(*text);
        }
    }
}

// RFC 2046, section 5.1.4: the text first, the richer HTML last; the HTML
// with the files it shows as a related body (RFC 2387) whose root it is.
void MessageWriter::WriteHtmlAlternative(const Message& message)
{
    WriteDelimiter(boundaries_.alternative);
    progress_.ReportStatus(ConnectionStatus::Text, kStatusCodingText);
    WriteOwnBodyAsPart(message);
    // The text's last line break belongs to the text, not to the delimiter.
    WriteLine({});
    WriteDelimiter(boundaries_.alternative);
    const bool related = message.InlineParts().Count() > 0;
    if (related) {
        WriteLine("Content-Type: multipart/related; type=" + Quoted("text/html") + ";");
        WriteLine(std::string(kFieldIndent) + "boundary=" + Quoted(boundaries_.related));
        WriteLine({});
        WriteDelimiter(boundaries_.related);
    }
    progress_.ReportStatus(ConnectionStatus::Text, kStatusCodingText);
    const WireShape shape = HtmlShape(message.Html());
    const std::string_view transfer = TransferEncodingOf(shape, transport_);
    WriteLine(shape.charset.empty() ? "Content-Type: text/html" : "Content-Type: text/html; charset=" + shape.charset);
    WriteLine("Content-Transfer-Encoding: " + std::string(transfer));
    WriteLine({});
    if (!SkipsCoding(transfer))
        WriteBodyText(message.Html(), shape, transfer);
    if (related) {
        WriteAttachments(message.InlineParts(), boundaries_.related);
        WriteCloseDelimiter(boundaries_.related);
    } else {
        WriteLine({});
    }
    WriteCloseDelimiter(boundaries_.alternative);
}

void MessageWriter::WriteAttachments(const MessageParts& parts, std::string_view boundary)
{
    for (int i = 0; i < parts.Count(); ++i) {
        if (const auto* attachment = dynamic_cast<const Attachment*>(&parts[i])) {
            WriteLine({});
            WriteDelimiter(boundary);
            progress_.ReportStatus(ConnectionStatus::Text, kStatusCodingAttachment);
            WriteAttachmentPart(*attachment);
        }
    }
}

void MessageWriter::WriteTextPart(const TextPart& part)
{
    // The part's own content type stays as it was given; its text is coded
    // in the charset its lines need.
    const std::string type = part.ContentType().empty() ? "text/plain" : part.ContentType();
    const std::string transfer =
        part.ContentTransferEncoding().empty() ? std::string(kQuotedPrintable) : part.ContentTransferEncoding();
    const std::unique_ptr<Coder> coder = CoderRegistry().FindCoder(type, transfer).CreateCoder();

    WriteLine("Content-Type: " + type);
    WriteLine("Content-Transfer-Encoding: " + transfer);
    for (const std::string& line : part.ExtraHeaders().Lines())
        WriteLine(line);
    WriteLine({});

    if (!SkipsCoding(transfer))
        WriteCodedLines(part.Body(), WireShapeOf(part.Body()), *coder);
    WriteLine({});
}

bool MessageWriter::SkipsCoding(std::string_view transferEncoding) const
{
    return skipSevenBitCoding_ && (SameText(transferEncoding, kQuotedPrintable) || SameText(transferEncoding, kBase64));
}

void MessageWriter::WriteAttachmentPart(const Attachment& part)
{
    const size_t index = attachmentIndex_++;
    const AttachmentForm form = FormOf(part, transport_);
    const CoderEntry& coderClass = CoderRegistry().FindCoder(form.type, form.transfer);

    if (measure_ != nullptr) {
        const FileScan scan = form.asLines ? ScanFile(part.FileName()) : FileScan{};
        platform::FileStream source(part.FileName(), platform::FileStream::Mode::OpenRead);
        const int64_t size = form.asLines ? scan.size : source.Size();
        WriteAttachmentHeader(part, form.type, form.transfer);
        measure_->attachmentSizes.push_back(size);
        measure_->size += form.asLines ? scan.SizeAsLines() : Base64Size(size);
        measure_->eightBit = measure_->eightBit || form.eightBit;
        WriteLine({});
        return;
    }

    // Opened before its header lines go out: a file that cannot be opened
    // stops the message right after the delimiter.
    AttachmentStream content(part.FileName());
    std::optional<int64_t> expectedSize;
    if (attachmentSizes_ != nullptr && index < attachmentSizes_->size())
        expectedSize = (*attachmentSizes_)[index];

    WriteAttachmentHeader(part, form.type, form.transfer);
    if (form.asLines) {
        content.WriteLines(sink_, expectedSize);
    } else {
        const std::unique_ptr<Coder> coder = coderClass.CreateCoder();
        coder->SetAppendLineEnd(true);
        content.WriteCoded(*coder, sink_, expectedSize);
    }
    WriteLine({});
}

void MessageWriter::WriteAttachmentHeader(const Attachment& part, std::string_view type, std::string_view transfer)
{
    const std::string_view name = AnnouncedFileName(part.FileName());
    const std::string disposition = part.ContentDisposition().empty() ? "attachment" : part.ContentDisposition();
    WriteLine("Content-Type: " + std::string(type) + ";");
    for (const std::string& line : NameParameter(name))
        WriteLine(std::string(kFieldIndent) + line);
    WriteLine("Content-Transfer-Encoding: " + std::string(transfer));
    WriteLine("Content-Disposition: " + disposition + ";");
    const std::vector<std::string> fileName = FileNameParameter(name);
    for (size_t i = 0; i < fileName.size(); ++i)
        WriteLine(std::string(kFieldIndent) + fileName[i] + (i + 1 < fileName.size() ? ";" : ""));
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
