#include "html/FlowedText.h"

#include <string_view>

namespace sendolin::html {

namespace {

// RFC 3676, section 4.2: lines of at most 78 characters, 72 recommended;
// 76 as the text parts of this program are written.
constexpr size_t kLineWidth = 76;

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The pieces of a paragraph, each but the last ending in the blank after
// which it was broken.
void Break(std::string_view text, size_t width, std::vector<std::string_view>& pieces)
{
    while (!text.empty()) {
        size_t characters = 0;
        size_t lastBreak = 0; // the byte after the last blank that fits
        size_t pos = 0;
        for (; pos < text.size(); ++pos) {
            if (IsContinuationByte(text[pos]))
                continue;
            if (characters == width)
                break;
            ++characters;
            if (text[pos] == ' ')
                lastBreak = pos + 1;
        }
        if (pos == text.size()) {
            pieces.push_back(text);
            return;
        }
        if (lastBreak == 0) {
            // A word longer than the width: up to the first blank after it.
            const size_t blank = text.find(' ', pos);
            lastBreak = blank == std::string_view::npos ? text.size() : blank + 1;
        }
        pieces.push_back(text.substr(0, lastBreak));
        text.remove_prefix(lastBreak);
    }
}

bool NeedsStuffing(std::string_view line)
{
    return line.starts_with(' ') || line.starts_with('>') || line.starts_with("From ");
}

} // namespace

FlowedText WrapFlowed(const std::vector<TextLine>& lines)
{
    struct Piece {
        std::string_view text;
        int quoteDepth;
    };
    std::vector<Piece> pieces;
    pieces.reserve(lines.size());
    FlowedText result;
    std::vector<std::string_view> broken;
    for (const TextLine& line : lines) {
        const size_t width = kLineWidth - static_cast<size_t>(line.quoteDepth > 0 ? line.quoteDepth + 1 : 0);
        broken.clear();
        if (line.wraps)
            Break(line.text, width, broken);
        else
            broken.push_back(line.text);
        result.flowed = result.flowed || broken.size() > 1;
        for (std::string_view piece : broken)
            pieces.push_back({piece, line.quoteDepth});
    }
    result.lines.reserve(pieces.size());
    for (const Piece& piece : pieces) {
        std::string out;
        if (piece.quoteDepth > 0)
            out.assign(static_cast<size_t>(piece.quoteDepth), '>').append(" ");
        else if (result.flowed && NeedsStuffing(piece.text))
            out = " ";
        out.append(piece.text);
        result.lines.push_back(std::move(out));
    }
    return result;
}

} // namespace sendolin::html
