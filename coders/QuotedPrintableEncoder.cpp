#include "coders/QuotedPrintableEncoder.h"

#include <array>

namespace sendolin {

namespace {

constexpr std::string_view SoftLineEnd = "=\r\n";

// Printable characters that are escaped all the same, as EBCDIC gateways do
// not keep them reliably (RFC 2045, section 6.7).
constexpr std::string_view EscapedSpecials = "!\"#$@[\\]^`{|}~";

// The longest encoded line before its line end (RFC 2045, section 6.7, rule 5
// allows 76 characters; a soft line spends one of them on its "=").
constexpr std::size_t MaxLineLength = 75;

constexpr std::array<bool, 256> MakeLiteralTable()
{
    std::array<bool, 256> literal{};
    for (int c = 0x20; c <= 0x7E; ++c)
        literal[c] = c != '=' && EscapedSpecials.find(static_cast<char>(c)) == std::string_view::npos;
    return literal;
}

constexpr std::array<bool, 256> Literal = MakeLiteralTable();

// "=" and the byte as two uppercase hexadecimal digits.
std::string HexEscape(unsigned char byte)
{
    constexpr char hex[] = "0123456789ABCDEF";
    return {'=', hex[byte >> 4], hex[byte & 0x0F]};
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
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
    char* buffer = Buffer();
    const std::uint32_t size = BufferSize();
    coded_.clear();
    for (std::uint32_t i = 0; i != size; ++i) {
        const auto byte = static_cast<unsigned char>(buffer[i]);
        if (byte == '\r') {
            if (i + 1 == size) {
                buffer[0] = '\r';
                SetBufferedCount(1);
                FlushLines(coded_);
                return;
            }
            if (buffer[i + 1] == '\n') {
                coded_.append(LineEnd);
                ++i;
                continue;
            }
        }
        if (Literal[byte])
            coded_.push_back(static_cast<char>(byte));
        else
            coded_ += HexEscape(byte);
    }
    SetBufferedCount(0);
    FlushLines(coded_);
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

// Queues one encoded line followed by lineEnd, as soft lines where it is too
// long. RFC 2045, section 6.7, rule 3: a blank that ends a line is escaped, as
// a gateway may strip it.
void QuotedPrintableEncoder::QueueLine(std::string_view line, std::string_view lineEnd)
{
    line_.assign(line);
    if (!line_.empty() && IsBlank(line_.back())) {
        const auto blank = static_cast<unsigned char>(line_.back());
        line_.pop_back();
        line_ += HexEscape(blank);
    }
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
        const std::size_t length = SoftLineLength(text.substr(taken));
        softLine_.assign(text.substr(taken, length)).append(SoftLineEnd);
        EmitCoded(softLine_);
        taken += length;
    }
    return taken;
}

} // namespace sendolin
