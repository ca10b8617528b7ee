#include "smtp/MessageWriter.h"

#include "coders/CoderRegistry.h"
#include "mail/TextUtil.h"
#include "mail/Message.h"
#include "mail/MimeParameters.h"
#include "mail/TextCharset.h"
#include "net/WorkProgress.h"
#include "platform/Error.h"
#include "smtp/AttachmentStream.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace sendolin {

namespace {

constexpr std::string_view Preamble = "This is a multi-part message in MIME format";
constexpr const char* kOneTextPart = "Ungültige Anzahl für Text. TIdText muß größer als 1 sein";
constexpr std::string_view StatusCodingText = "Text wird codiert";
constexpr std::string_view StatusCodingAttachment = "Anlage wird codiert";
// Eight blanks: the continuation of the part header fields the writer folds itself.
constexpr std::string_view FieldIndent = "        ";

// Puts the message's content fields back when the write ends, so that a
// later write of the same message without parts goes out plain, with the
// type the message was given (and CharSet appended once, not once per write).
class ContentFieldsKeeper {
public:
    explicit ContentFieldsKeeper(Message& message)
        : message_(message), type_(message.ContentType()), transfer_(message.ContentTransferEncoding())
    {
    }
    ~ContentFieldsKeeper()
    {
        message_.SetContentType(std::move(type_));
        message_.SetContentTransferEncoding(std::move(transfer_));
    }
    ContentFieldsKeeper(const ContentFieldsKeeper&) = delete;
    ContentFieldsKeeper& operator=(const ContentFieldsKeeper&) = delete;

private:
    Message& message_;
    std::string type_;
    std::string transfer_;
};

bool HasEightBitText(const std::vector<std::string>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    });
}

// Body lines in the charset they go out in, chosen for the whole text by the
// same rule as every header text; plain ASCII keeps no charset.
struct WireText {
    std::string charset;
    std::vector<std::string> lines;
};

WireText ToWireText(const std::vector<std::string>& lines)
{
    if (!HasEightBitText(lines))
        return {{}, lines};
    std::string text;
    for (const std::string& line : lines)
        text.append(line).append("\n");
    WireText out{ToNarrowestCharset(text).Charset, {}};
    for (const std::string& line : lines)
        out.lines.push_back(ToCharset(line, out.charset));
    return out;
}

// ISO-2022-JP is 7-bit (RFC 1468); every other charset but ASCII is 8-bit.
std::string_view TransferEncodingOf(const WireText& text)
{
    return text.charset.empty() || text.charset == "ISO-2022-JP" ? "7bit" : "8bit";
}

// Calls line for every piece of text between CR LF, LF and CR; n line ends
// give n + 1 pieces.
template <class Line>
void ForEachLinePiece(std::string_view text, Line&& line)
{
    for (;;) {
        const size_t end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            line(text);
            return;
        }
        line(text.substr(0, end));
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
}

// The name of the file without its folder: the text after the last "\", ":"
// or "/". The full path would hand the recipient the sender's folder names.
std::string_view AnnouncedFileName(std::string_view path)
{
    const size_t separator = path.find_last_of("\\:/");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string Quoted(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append("\"").append(text).append("\"");
    return quoted;
}

} // namespace

MessageWriter::MessageWriter(ByteSink sink, WorkProgress& progress) : sink_(std::move(sink)), progress_(progress) {}

std::string MessageWriter::MixedContentType()
{
    return "multipart/mixed; boundary=" + Quoted(MixedBoundary);
}

std::string MessageWriter::RelatedContentType()
{
    return "multipart/related; type=" + Quoted("multipart/alternative") + "; boundary=" + Quoted(RelatedBoundary);
}

std::string MessageWriter::AlternativeContentType()
{
    // The top-level alternative body uses the mixed boundary.
    return "multipart/alternative; boundary=" + Quoted(MixedBoundary);
}

void MessageWriter::WriteMessage(Message& message)
{
    const ContentFieldsKeeper keeper(message);
    const PartCounts counts = WriteMessageHeader(message);
    // A single alternative is no alternative; the header block has gone out
    // by now, and nothing follows it.
    if (counts.Texts == 1)
        throw Error(kOneTextPart);
    WriteLine({});
    WriteMessageBody(message, counts);
}

PartCounts MessageWriter::WriteMessageHeader(Message& message)
{
    PartCounts counts;
    MessageParts& parts = message.Parts();
    for (int i = 0; i < parts.Count(); ++i) {
        if (dynamic_cast<const TextPart*>(&parts[i]) != nullptr) {
            ++counts.Texts;
        } else if (const auto* attachment = dynamic_cast<const Attachment*>(&parts[i])) {
            ++counts.Attachments;
            if (!attachment->ExtraHeaders().ReadValue("Content-ID").empty())
                ++counts.Related;
        }
    }

    if (counts.Related > 0)
        message.SetContentType(RelatedContentType());
    else if (counts.Attachments > 0)
        message.SetContentType(MixedContentType());
    else if (counts.Texts > 0)
        message.SetContentType(AlternativeContentType());
    if (!message.CharSet().empty()) {
        message.SetContentType(message.ContentType().empty() ? message.CharSet()
                                                             : message.ContentType() + ";" + message.CharSet());
    }

    // Text with 8-bit bytes must say which charset they are in and that they
    // are 8-bit (RFC 2045, sections 5 and 6); without the label a reader
    // takes them as US-ASCII and shows the umlauts as garbage.
    if (parts.Count() == 0 && SameText(message.ContentType(), "text/plain") && HasEightBitText(message.Body())) {
        const WireText body = ToWireText(message.Body());
        message.SetContentType("text/plain; charset=" + body.charset);
        if (message.ContentTransferEncoding().empty())
            message.SetContentTransferEncoding(std::string(TransferEncodingOf(body)));
    }

    for (const std::string& line : message.GenerateHeaderBlock().Lines())
        WriteLine(line);
    return counts;
}

void MessageWriter::WriteMessageBody(Message& message, const PartCounts& counts)
{
    const WorkPhase phase(progress_, WorkMode::Write, 0);

    if (counts.Attachments > 0) {
        const std::string_view boundary = counts.Related > 0 ? RelatedBoundary : MixedBoundary;
        WriteLine(Preamble);
        WriteLine({});
        WriteDelimiter(boundary);
        if (counts.Texts <= 1) {
            WriteOwnBodyAsPart(message);
        } else {
            WriteLine("Content-Type: multipart/alternative; ");
            WriteLine(std::string(FieldIndent) + "boundary=" + Quoted(AlternativeBoundary));
            WriteLine({});
            WriteTextParts(message, AlternativeBoundary);
            WriteCloseDelimiter(AlternativeBoundary);
        }
        WriteAttachments(message, boundary);
        WriteCloseDelimiter(boundary);
    } else if (counts.Texts >= 2) {
        WriteLine(Preamble);
        WriteLine({});
        WriteTextParts(message, MixedBoundary);
        WriteCloseDelimiter(MixedBoundary);
    } else {
        WritePlainBody(message);
    }
}

void MessageWriter::WritePlainBody(Message& message)
{
    progress_.ReportStatus(ConnectionStatus::Text, StatusCodingText);
    for (const std::string& line : ToWireText(message.Body()).lines)
        WriteLine(line);
}

void MessageWriter::WriteOwnBodyAsPart(Message& message)
{
    const WireText body = ToWireText(message.Body());
    WriteLine(body.charset.empty() ? "Content-Type: text/plain" : "Content-Type: text/plain; charset=" + body.charset);
    WriteLine("Content-Transfer-Encoding: " + std::string(TransferEncodingOf(body)));
    WriteLine({});
    for (const std::string& line : body.lines)
        WriteLine(line);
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
        part.SetContentTransfer("quoted-printable");
    const std::unique_ptr<Coder> coder =
        CoderRegistry().FindCoder(part.ContentType(), part.ContentTransfer(), CoderDirection::Encoder).CreateCoder();

    WriteLine("Content-Type: " + part.ContentType());
    WriteLine("Content-Transfer-Encoding: " + part.ContentTransfer());
    for (const std::string& line : part.ExtraHeaders().Lines())
        WriteLine(line);
    WriteLine({});

    // The sink sees the coded lines, not the text before coding: a soft line
    // break of quoted-printable can put a "." at the start of a line.
    // The part's own content type stays as it was given; its text is coded
    // in the charset its lines need.
    const auto send = [&](const std::string& coded) { sink_(coded); };
    std::string input;
    for (const std::string& line : ToWireText(part.Body()).lines) {
        ForEachLinePiece(line, [&](std::string_view piece) {
            input.assign(piece).append("\r\n");
            send(coder->FeedInput(input));
            send(coder->FinishInput());
        });
    }
    WriteLine({});
}

void MessageWriter::WriteAttachmentPart(Attachment& part)
{
    if (part.ContentTransfer().empty())
        part.SetContentTransfer("base64");
    if (part.ContentDisposition().empty())
        part.SetContentDisposition("attachment");
    const CoderEntry& coderClass =
        CoderRegistry().FindCoder(part.ContentType(), part.ContentTransfer(), CoderDirection::Encoder);
    if (part.ContentTransfer() == "base64" && part.ContentType().empty())
        part.SetContentType("application/octet-stream");
    const std::unique_ptr<Coder> coder = coderClass.CreateCoder();
    coder->SetAppendLineEnd(true);

    // Opened before its header lines go out: a file that cannot be opened
    // stops the message right after the delimiter.
    AttachmentStream content(part.FileName());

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
    content.WriteCoded(*coder, sink_);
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
