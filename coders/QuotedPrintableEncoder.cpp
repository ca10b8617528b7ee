#include "coders/QuotedPrintableEncoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace sendolin {

namespace {

constexpr std::string_view kSoftLineEnd = "=\r\n";

// Printable characters that are escaped all the same, as EBCDIC gateways do
// not keep them reliably (RFC 2045, section 6.7).
constexpr std::string_view kEscapedSpecials = "!\"#$@[\\]^`{|}~";

// The longest encoded line before its line end (RFC 2045, section 6.7, rule 5
// allows 76 characters; a soft line spends one of them on its "=").
constexpr std::size_t kMaxLineLength = 75;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// What one byte becomes: itself, or "=" and two uppercase hexadecimal
// digits. Padded to four characters, so that it is copied as one word.
// lineBreak marks CR and LF, which a line coded on its own must not hold.
struct ByteCode {
    char text[4];
    std::uint8_t length;
    std::uint8_t lineBreak;
};

constexpr ByteCode EscapeCode(int c, std::uint8_t lineBreak)
{
    return {{'=', kHexDigits[c >> 4], kHexDigits[c & 0x0F], 0}, 3, lineBreak};
}

constexpr std::array<ByteCode, 256> MakeCodeTable()
{
    std::array<ByteCode, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool literal =
            c >= 0x20 && c <= 0x7E && c != '=' && kEscapedSpecials.find(static_cast<char>(c)) == std::string_view::npos;
        const std::uint8_t lineBreak = c == '\r' || c == '\n' ? 1 : 0;
        if (literal)
            table[c] = {{static_cast<char>(c), 0, 0, 0}, 1, lineBreak};
        else
            table[c] = EscapeCode(c, lineBreak);
    }
    return table;
}

constexpr std::array<ByteCode, 256> Codes = MakeCodeTable();

// Sixteen bytes of a line, tested all at once (the compiler maps GCC's vector
// extensions onto the target's vector instructions, or plain words).
using Block = unsigned char __attribute__((vector_size(16)));

// The bytes that are their own code, as ranges: the blank, "%" to "<", ">"
// and "?", the letters of either case, and "_". Bytes is one byte, or a Block
// for which every byte of the result is all ones or zero.
template <typename Bytes>
constexpr auto IsLiteral(Bytes b)
{
    const auto letter = static_cast<Bytes>((b | 0x20) - 'a');
    return (b == ' ') | (static_cast<Bytes>(b - '%') < 24) | (static_cast<Bytes>(b - '>') < 2) | (letter < 26) |
           (b == '_');
}

constexpr bool LiteralRangesMatchCodes()
{
    for (int c = 0; c < 256; ++c)
        if ((IsLiteral(static_cast<unsigned char>(c)) != 0) != (Codes[c].length == 1))
            return false;
    return true;
}
static_assert(LiteralRangesMatchCodes(), "the literal ranges are the table's literal bytes");

// Writes the code of one byte at out; returns where it ends.
char* PutCode(char* out, const ByteCode& code)
{
    std::memcpy(out, code.text, sizeof code.text);
    return out + code.length;
}

std::string_view TextOf(const ByteCode& code)
{
    return {code.text, code.length};
}

// Marks are the top bits of the bytes to escape in a word of eight bytes
// read from memory; the first byte is the word's lowest on a little-endian
// machine, its highest on a big-endian one.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

std::size_t FirstMarkedByte(std::uint64_t marks)
{
    return static_cast<std::size_t>(kLittleEndian ? std::countr_zero(marks) : std::countl_zero(marks)) / 8;
}

std::uint64_t WithoutFirstMark(std::uint64_t marks)
{
    return kLittleEndian ? marks & (marks - 1) : marks & ~(std::uint64_t{1} << 63 >> std::countl_zero(marks));
}

// The bytes of a word read from memory from the nth on, moved to its start,
// as they would be read from n bytes further on; none from the eighth.
std::uint64_t BytesFrom(std::uint64_t word, std::size_t n)
{
    if (n >= 8)
        return 0;
    return kLittleEndian ? word >> (8 * n) : word << (8 * n);
}

// Codes the sixteen bytes at in to out; returns where the code ends. The
// bytes to escape are found all at once, and the plain text between them is
// copied a word at a time (taken from the word read, so that nothing beyond
// the block is read), so that the next block does not wait on this one's
// escapes. Sets lineBreak where one of the bytes is CR or LF.
char* CodeBlock(const unsigned char* in, char* out, std::uint8_t& lineBreak)
{
    Block block;
    std::memcpy(&block, in, sizeof block);
    const auto literal = IsLiteral(block);
    std::uint64_t words[2];
    std::memcpy(words, &literal, sizeof words);
    for (const std::uint64_t word : words) {
        std::uint64_t text;
        std::memcpy(&text, in, sizeof text);
        std::uint64_t marks = ~word & 0x8080808080808080;
        std::size_t done = 0;
        for (; marks != 0; marks = WithoutFirstMark(marks)) {
            const std::size_t at = FirstMarkedByte(marks);
            const std::uint64_t plain = BytesFrom(text, done);
            std::memcpy(out, &plain, sizeof plain);
            out += at - done;
            const ByteCode& code = Codes[in[at]];
            out = PutCode(out, code);
            lineBreak |= code.lineBreak;
            done = at + 1;
        }
        const std::uint64_t plain = BytesFrom(text, done);
        std::memcpy(out, &plain, sizeof plain);
        out += 8 - done;
        in += 8;
    }
    return out;
}

// RFC 2045, section 6.7, rule 3: a blank that ends an encoded line is
// escaped, as a gateway may strip it. The table escapes a tab anywhere, so
// only the space needs a code of its own.
const ByteCode& FinalCode(unsigned char byte)
{
    static constexpr ByteCode kEscapedSpace = EscapeCode(' ', 0);
    return byte == ' ' ? kEscapedSpace : Codes[byte];
}

// Coded text ends in a blank only where a space was its own code.
void EscapeFinalBlank(std::string& line)
{
    if (!line.empty() && line.back() == ' ') {
        line.pop_back();
        line.append(TextOf(FinalCode(' ')));
    }
}

// How many characters of a text longer than kMaxLineLength go onto a soft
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

// The line is checked for a cut after every block or byte coded, so that
// fewer characters than this stand behind a cut: the code of a block (48)
// and what the line held beyond 72 before it (3).
constexpr std::size_t kMaxBehindCut = 64;
static_assert(3 * sizeof(Block) + 3 <= kMaxBehindCut);

// Cuts a soft line off the coded line from lineStart to end if it is longer
// than kMaxLineLength. Then the characters that decide the cut are all
// written; those behind it move down for the soft line end, as one block
// of kMaxBehindCut characters.
inline void CutSoftLine(char*& lineStart, char*& end)
{
    if (static_cast<std::size_t>(end - lineStart) <= kMaxLineLength)
        return;
    char* const cut = lineStart + SoftLineLength({lineStart, static_cast<std::size_t>(end - lineStart)});
    char behind[kMaxBehindCut];
    std::memcpy(behind, cut, sizeof behind);
    kSoftLineEnd.copy(cut, kSoftLineEnd.size());
    lineStart = cut + kSoftLineEnd.size();
    std::memcpy(lineStart, behind, sizeof behind);
    end += kSoftLineEnd.size();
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
                out = std::copy(kLineEnd.begin(), kLineEnd.end(), out);
                ++i;
                continue;
            }
        }
        out = PutCode(out, Codes[byte]);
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
    if (line.empty()) {
        out.append(kLineEnd);
        return;
    }
    char* const coded = LineScratch(line.size());
    char* end = coded;
    char* lineStart = coded;
    std::uint8_t lineBreak = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(line.data());
    // The last byte is coded on its own, as the one that ends the line.
    const unsigned char* const last = in + line.size() - 1;
    for (; last - in >= static_cast<std::ptrdiff_t>(sizeof(Block)); in += sizeof(Block)) {
        end = CodeBlock(in, end, lineBreak);
        CutSoftLine(lineStart, end);
    }
    for (; in != last; ++in) {
        const ByteCode& code = Codes[*in];
        end = PutCode(end, code);
        lineBreak |= code.lineBreak;
        CutSoftLine(lineStart, end);
    }
    const ByteCode& code = FinalCode(*last);
    end = PutCode(end, code);
    lineBreak |= code.lineBreak;
    CutSoftLine(lineStart, end);
    // A line break inside the line is the general path's to code, as one
    // input with the rest.
    if (lineBreak != 0) {
        Coder::CodeLine(line, out);
        return;
    }
    out.append(coded, end).append(kLineEnd);
}

// Room for the coded line: three characters a byte, a soft line end for
// every 72 of them (3 * 3 / 72 = 1 / 8 a byte), and slack for the words
// copied whole beyond its end: plain text, the padding of a code, and the
// characters behind a cut.
char* QuotedPrintableEncoder::LineScratch(std::size_t lineSize)
{
    const std::size_t size = lineSize * 3 + lineSize / 8 + kMaxBehindCut;
    if (size > lineScratchSize_) {
        // Not zero-filled: only what is written is read back.
        lineScratch_ = std::make_unique_for_overwrite<char[]>(size);
        lineScratchSize_ = size;
    }
    return lineScratch_.get();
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
        FlushLines(TextOf(Codes['\r']));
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
    for (std::size_t end = pending.find(kLineEnd); end != std::string_view::npos; end = pending.find(kLineEnd, start)) {
        QueueLine(pending.substr(start, end - start), kLineEnd);
        start = end + kLineEnd.size();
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
// kMaxLineLength; returns how many characters of text they took.
std::size_t QuotedPrintableEncoder::QueueSoftLines(std::string_view text)
{
    std::size_t taken = 0;
    while (text.size() - taken > kMaxLineLength) {
        const std::string_view line = text.substr(taken, SoftLineLength(text.substr(taken)));
        EmitCodedInPlace(line.size() + kSoftLineEnd.size(), [line](char* out) {
            line.copy(out, line.size());
            kSoftLineEnd.copy(out + line.size(), kSoftLineEnd.size());
        });
        taken += line.size();
    }
    return taken;
}

} // namespace sendolin
