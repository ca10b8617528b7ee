#include "coders/QuotedPrintableEncoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sendolin {

namespace {

constexpr std::string_view SoftLineEnd = "=\r\n";

// Printable characters that are escaped all the same, as EBCDIC gateways do
// not keep them reliably (RFC 2045, section 6.7).
constexpr std::string_view EscapedSpecials = "!\"#$@[\\]^`{|}~";

// The longest encoded line before its line end (RFC 2045, section 6.7, rule 5
// allows 76 characters; a soft line spends one of them on its "=").
constexpr std::size_t MaxLineLength = 75;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// What one byte becomes: itself, or "=" and two uppercase hexadecimal
// digits. Padded to four characters, so that it is copied as one word.
// lineBreak marks CR and LF, which a line coded on its own must not hold.
struct ByteCode {
    char text[4];
    std::uint8_t length;
    std::uint8_t lineBreak;
};

constexpr std::array<ByteCode, 256> MakeCodeTable()
{
    std::array<ByteCode, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool literal = c >= 0x20 && c <= 0x7E && c != '=' &&
                             EscapedSpecials.find(static_cast<char>(c)) == std::string_view::npos;
        const std::uint8_t lineBreak = c == '\r' || c == '\n' ? 1 : 0;
        if (literal)
            table[c] = {{static_cast<char>(c), 0, 0, 0}, 1, lineBreak};
        else
            table[c] = {{'=', kHexDigits[c >> 4], kHexDigits[c & 0x0F], 0}, 3, lineBreak};
    }
    return table;
}

constexpr std::array<ByteCode, 256> Codes = MakeCodeTable();

// "=" and the byte as two uppercase hexadecimal digits.
std::string HexEscape(unsigned char byte)
{
    return {'=', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// RFC 2045, section 6.7, rule 3: a blank that ends an encoded line is
// escaped, as a gateway may strip it.
void EscapeFinalBlank(std::string& line)
{
    if (!line.empty() && IsBlank(line.back())) {
        const auto blank = static_cast<unsigned char>(line.back());
        line.pop_back();
        line += HexEscape(blank);
    }
}

// How many characters of a text longer than MaxLineLength go onto a soft
// line: up to 75, fewer where that would split an escape.
std::size_t SoftLineLength(std::string_view text)
{
    if (text[72] == '=')
        return 72;
    if (text[73] == '=')
        return 73;
    if (text[74] == '=')
        return 74;
    return 75;
}

} // namespace

void QuotedPrintableEncoder::CodeFullBuffer()
{
    const char* buffer = Buffer();
    const std::uint32_t size = BufferSize();
    // No byte takes more than three characters (and a fourth of padding),
    // so the coded text is written in place without a check of room for
    // every byte.
    coded_.resize(std::size_t{size} * 3 + 1);
    char* out = coded_.data();
    std::uint32_t waiting = 0;
    for (std::uint32_t i = 0; i != size; ++i) {
        const auto byte = static_cast<unsigned char>(buffer[i]);
        if (byte == '\r') {
            if (i + 1 == size) {
                waiting = 1;
                break;
            }
            if (buffer[i + 1] == '\n') {
                out = std::copy(LineEnd.begin(), LineEnd.end(), out);
                ++i;
                continue;
            }
        }
        std::memcpy(out, Codes[byte].text, sizeof Codes[byte].text);
        out += Codes[byte].length;
    }
    coded_.resize(static_cast<std::size_t>(out - coded_.data()));
    // A CR at the end waits for the byte that decides whether it starts a
    // line break.
    if (waiting != 0)
        Buffer()[0] = '\r';
    SetBufferedCount(waiting);
    FlushLines(coded_);
}

void QuotedPrintableEncoder::CodeLine(std::string_view line, std::string& out)
{
    if (BufferedCount() != 0 || !pending_.empty() || AppendsLineEnd()) {
        Coder::CodeLine(line, out);
        return;
    }
    // Room for three characters a byte and the fourth of padding of the
    // last one.
    coded_.resize(line.size() * 3 + 1);
    char* end = coded_.data();
    std::uint8_t lineBreak = 0;
    for (const char c : line) {
        const ByteCode& code = Codes[static_cast<unsigned char>(c)];
        std::memcpy(end, code.text, sizeof code.text);
        end += code.length;
        lineBreak |= code.lineBreak;
    }
    // A line break inside the line is the general path's to code, as one
    // input with the rest.
    if (lineBreak != 0) {
        Coder::CodeLine(line, out);
        return;
    }
    coded_.resize(static_cast<std::size_t>(end - coded_.data()));
    EscapeFinalBlank(coded_);
    std::string_view text = coded_;
    while (text.size() > MaxLineLength) {
        const std::size_t length = SoftLineLength(text);
        out.append(text.substr(0, length)).append(SoftLineEnd);
        text.remove_prefix(length);
    }
    out.append(text).append(LineEnd);
}

void QuotedPrintableEncoder::CodeRemainder()
{
    // The remainder is coded as a buffer of its own size; the size is put
    // back afterwards, also when coding fails.
    struct SizeRestorer {
        QuotedPrintableEncoder& coder;
        std::uint32_t size;
        ~SizeRestorer()
        {
            coder.SetBufferSize(size);
            coder.SetBufferedCount(0);
        }
    } restorer{*this, BufferSize()};

    const std::uint32_t count = BufferedCount();
    SetBufferSize(count);
    if (count != 0)
        CodeFullBuffer();
    // A CR still waiting was the last byte of the input: no LF follows.
    if (BufferedCount() != 0)
        FlushLines(HexEscape('\r'));
    if (!pending_.empty()) {
        QueueLine(pending_, {});
        pending_.clear();
    }
}

void QuotedPrintableEncoder::FlushLines(std::string_view text)
{
    pending_.append(text);
    const std::string_view pending = pending_;
    std::size_t start = 0;
    for (std::size_t end = pending.find(LineEnd); end != std::string_view::npos; end = pending.find(LineEnd, start)) {
        QueueLine(pending.substr(start, end - start), LineEnd);
        start = end + LineEnd.size();
    }
    start += QueueSoftLines(pending.substr(start));
    pending_.erase(0, start);
}

// Queues one encoded line followed by lineEnd, its final blank escaped, as
// soft lines where it is too long.
void QuotedPrintableEncoder::QueueLine(std::string_view line, std::string_view lineEnd)
{
    line_.assign(line);
    EscapeFinalBlank(line_);
    const std::size_t cut = QueueSoftLines(line_);
    line_.erase(0, cut);
    line_.append(lineEnd);
    EmitCoded(line_);
}

// Queues soft lines cut off the front of text while it is longer than
// MaxLineLength; returns how many characters of text they took.
std::size_t QuotedPrintableEncoder::QueueSoftLines(std::string_view text)
{
    std::size_t taken = 0;
    while (text.size() - taken > MaxLineLength) {
        const std::string_view line = text.substr(taken, SoftLineLength(text.substr(taken)));
        EmitCodedInPlace(line.size() + SoftLineEnd.size(), [line](char* out) {
            line.copy(out, line.size());
            SoftLineEnd.copy(out + line.size(), SoftLineEnd.size());
        });
        taken += line.size();
    }
    return taken;
}

} // namespace sendolin
