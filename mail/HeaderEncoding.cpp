#include "mail/HeaderEncoding.h"

#include "mail/TextCharset.h"
#include "mail/WireAddress.h"
#include "platform/Charsets.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace sendolin {

namespace {

// RFC 2047 section 2: an encoded word is at most 75 characters long.
constexpr size_t kMaxEncodedWord = 75;
// A longer word goes out as encoded words: with the blank that folds it and
// a pair of quotes around it, it would not fit a line of 78 characters
// (RFC 5322 section 2.1.1), and it could not be folded at all.
constexpr size_t kLongestPlainWord = 75;
// RFC 5322 section 2.1.1: a line should hold at most 78 characters.
constexpr size_t kLineWidth = 78;
constexpr std::string_view kEndText = "?=";
constexpr std::string_view kWordSeparator = "\r\n\t";
constexpr std::string_view kEnterJisX0208 = "\x1B$B";
constexpr std::string_view kEnterAscii = "\x1B(B";
constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool NeedsEncoding(unsigned char c, std::string_view specials)
{
    return c < 32 || c >= 127 || specials.find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsQuotedInQ(unsigned char c, std::string_view specials)
{
    return NeedsEncoding(c, specials) || c == '=' || c == '?' || c == '_';
}

// RFC 2047 section 5: a reader takes text of the form "=?charset?B?...?="
// for an encoded word and shows what it decodes to; some readers do so
// inside a longer word too. Such text is itself encoded, so that it arrives
// as it was typed.
bool LooksLikeEncodedWord(std::string_view word)
{
    const size_t start = word.find("=?");
    return start != std::string_view::npos && word.find("?=", start + 2) != std::string_view::npos;
}

bool WordNeedsEncoding(std::string_view word, std::string_view specials)
{
    if (LooksLikeEncodedWord(word) || word.size() > kLongestPlainWord)
        return true;
    for (const char c : word)
        if (NeedsEncoding(static_cast<unsigned char>(c), specials))
            return true;
    return false;
}

bool TextNeedsEncoding(std::string_view text, std::string_view specials)
{
    for (size_t pos = 0; pos < text.size();) {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        const size_t wordStart = pos;
        while (pos < text.size() && !IsBlank(text[pos]))
            ++pos;
        if (WordNeedsEncoding(text.substr(wordStart, pos - wordStart), specials))
            return true;
    }
    return false;
}

// U+0080 to U+009F, the C1 controls, in UTF-8.
bool IsC1Control(std::string_view text, size_t pos)
{
    return pos + 1 < text.size() && static_cast<unsigned char>(text[pos]) == 0xC2 &&
           static_cast<unsigned char>(text[pos + 1]) < 0xA0;
}

// RFC 2045 section 6.8, with "=" padding of the last group.
std::string Base64(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t count = std::min<size_t>(3, bytes.size() - i);
        unsigned bits = 0;
        for (size_t k = 0; k < 3; ++k)
            bits = bits << 8 | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            out += k <= count ? kBase64Alphabet[(bits >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

// How the bytes of a charset form characters, so that no encoded word ends
// inside one (RFC 2047 section 5: each encoded word decodes on its own).
enum class CharacterForm { SingleByte, DoubleByte, Utf8, Iso2022Jp };

CharacterForm FormOf(std::string_view charset)
{
    if (charset == "UTF-8")
        return CharacterForm::Utf8;
    if (charset == "ISO-2022-JP")
        return CharacterForm::Iso2022Jp;
    // GB2312, Big5 and EUC-KR: a byte from 0x81 on leads a two-byte character.
    if (charset == "GB2312" || charset == "Big5" || charset == "EUC-KR")
        return CharacterForm::DoubleByte;
    return CharacterForm::SingleByte;
}

size_t CharacterLength(std::string_view text, size_t pos, CharacterForm form)
{
    switch (form) {
    case CharacterForm::Utf8: return platform::Utf8CharacterLength(text, pos);
    case CharacterForm::DoubleByte:
        return static_cast<unsigned char>(text[pos]) >= 0x81 && pos + 1 < text.size() ? 2 : 1;
    case CharacterForm::SingleByte:
    case CharacterForm::Iso2022Jp: break;
    }
    return 1;
}

// Cuts a run into pieces of at most capacity bytes that each end between two
// characters. In ISO-2022-JP (RFC 1468) every piece also begins and ends in
// ASCII, so a piece cut in JIS X 0208 mode is closed with ESC "(B" and the
// next one opened again with ESC "$B". A run that fits comes back unchanged.
// The first piece has a capacity of its own.
std::vector<std::string> CutIntoWholeCharacters(std::string_view run, size_t firstCapacity, size_t capacity,
                                                CharacterForm form)
{
    const bool iso2022jp = form == CharacterForm::Iso2022Jp;
    std::vector<std::string> pieces(1);
    bool runInJis = false;   // the mode of the run at the current character
    bool pieceInJis = false; // the mode the current piece has been left in
    for (size_t i = 0; i < run.size();) {
        if (iso2022jp && (run.substr(i, 3) == kEnterJisX0208 || run.substr(i, 3) == kEnterAscii)) {
            runInJis = run.substr(i, 3) == kEnterJisX0208;
            i += 3;
            continue;
        }
        const size_t length = iso2022jp ? (runInJis ? 2 : 1) : CharacterLength(run, i, form);
        const std::string_view character = run.substr(i, length);
        i += character.size();

        const size_t escapes = (pieceInJis != runInJis ? 3 : 0) + (runInJis ? 3 : 0);
        const size_t room = pieces.size() == 1 ? firstCapacity : capacity;
        if (!pieces.back().empty() && pieces.back().size() + escapes + character.size() > room) {
            if (pieceInJis)
                pieces.back() += kEnterAscii;
            pieces.emplace_back();
            pieceInJis = false;
        }
        std::string& piece = pieces.back();
        if (pieceInJis != runInJis) {
            piece += runInJis ? kEnterJisX0208 : kEnterAscii;
            pieceInJis = runInJis;
        }
        piece += character;
    }
    if (pieceInJis)
        pieces.back() += kEnterAscii;
    return pieces;
}

// Writes a run of text as one or more encoded words, each of at most
// maxWord characters.
class EncodedWordWriter {
public:
    EncodedWordWriter(std::string& out, std::string_view charset, char encoding, std::string_view separator,
                      size_t maxWord = kMaxEncodedWord)
        : out_(out),
          startText_("=?" + std::string(charset) + "?" + encoding + "?"),
          separator_(separator),
          base64_(encoding == 'B'),
          form_(FormOf(charset)),
          maxWord_(maxWord),
          limit_(maxWord)
    {}

    // The next word written is at most firstWord characters long.
    void LimitNextWord(size_t firstWord) { limit_ = std::min(firstWord, maxWord_); }

    void Write(std::string_view run, std::string_view specials)
    {
        out_ += startText_;
        length_ = startText_.size() + kEndText.size();
        if (base64_)
            WriteBase64(run);
        else
            WriteQ(run, specials);
        out_ += kEndText;
        limit_ = maxWord_;
    }

private:
    // Ends the encoded word and starts the next; the header list makes a line
    // of its own from each.
    void NextWord()
    {
        out_ += kEndText;
        out_ += separator_;
        out_ += startText_;
        length_ = startText_.size() + kEndText.size();
        limit_ = maxWord_;
    }

    // RFC 2047 section 4.2; the bytes of one character stay in one word.
    void WriteQ(std::string_view run, std::string_view specials)
    {
        std::string piece;
        for (size_t i = 0; i < run.size();) {
            const size_t length = CharacterLength(run, i, form_);
            piece.clear();
            for (const char c : run.substr(i, length)) {
                const auto byte = static_cast<unsigned char>(c);
                if (c == ' ') {
                    piece += '_';
                } else if (IsQuotedInQ(byte, specials)) {
                    char hex[4];
                    std::snprintf(hex, sizeof hex, "=%02X", byte);
                    piece += hex;
                } else {
                    piece += c;
                }
            }
            i += length;
            if (length_ + piece.size() > limit_ && length_ > startText_.size() + kEndText.size())
                NextWord();
            out_ += piece;
            length_ += piece.size();
        }
    }

    // RFC 2047 sections 4.1 and 5: the run is cut into pieces of whole
    // characters, each a whole number of three-byte groups at most, so that
    // every encoded word decodes on its own.
    void WriteBase64(std::string_view run)
    {
        const auto capacity = [this](size_t limit) { return length_ < limit ? (limit - length_) / 4 * 3 : 0; };
        const std::vector<std::string> pieces =
            CutIntoWholeCharacters(run, capacity(limit_), capacity(maxWord_), form_);
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                NextWord();
            out_ += Base64(pieces[i]);
        }
    }

    std::string& out_;
    const std::string startText_;
    const std::string_view separator_;
    const bool base64_;
    const CharacterForm form_;
    const size_t maxWord_;
    size_t limit_;
    size_t length_ = 0;
};

// Neighbouring words that need encoding form one run with the blanks
// between them (RFC 2047 section 5: white space between encoded words is
// not displayed, so it has to be inside them).
std::string EncodeRuns(std::string_view text, std::string_view specials, std::string_view charset, char encoding,
                       size_t firstLineUsed)
{
    std::string out;
    out.reserve(text.size() * 2);
    EncodedWordWriter writer(out, charset, encoding, kWordSeparator);
    // A run at the very start has no blank before it where the field could
    // fold: its first word must fit beside what stands before it.
    if (firstLineUsed < kLineWidth)
        writer.LimitNextWord(kLineWidth - firstLineUsed);
    constexpr size_t kNoRun = std::string_view::npos;
    size_t runStart = kNoRun;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t blanksStart = pos;
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        const size_t wordStart = pos;
        while (pos < text.size() && !IsBlank(text[pos]))
            ++pos;
        if (WordNeedsEncoding(text.substr(wordStart, pos - wordStart), specials)) {
            if (runStart == kNoRun) {
                out += text.substr(blanksStart, wordStart - blanksStart);
                runStart = wordStart;
            }
        } else {
            if (runStart != kNoRun) {
                writer.Write(text.substr(runStart, blanksStart - runStart), specials);
                runStart = kNoRun;
            }
            out += text.substr(blanksStart, pos - blanksStart);
            if (pos > 0)
                writer.LimitNextWord(kMaxEncodedWord);
        }
    }
    if (runStart != kNoRun)
        writer.Write(text.substr(runStart), specials);
    return out;
}

// The letter a charset is written in: Q keeps Western text readable, the
// double-byte charsets are shorter in B; UTF-8 text takes whichever of the
// two gives the shorter result.
template <typename Encode>
std::string EncodeInNarrowestCharset(std::string_view text, Encode encode)
{
    const CharsetText wire = ToNarrowestCharset(text);
    if (wire.Charset == "ISO-8859-1")
        return encode(wire.Bytes, wire.Charset, 'Q');
    if (wire.Charset != "UTF-8")
        return encode(wire.Bytes, wire.Charset, 'B');
    std::string q = encode(wire.Bytes, wire.Charset, 'Q');
    std::string b = encode(wire.Bytes, wire.Charset, 'B');
    return b.size() < q.size() ? b : q;
}

} // namespace

std::string SingleLineText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (IsC1Control(text, pos)) {
            out += ' ';
            ++pos;
        } else if ((byte < 32 && byte != '\t') || byte == 127) {
            out += ' ';
        } else {
            out += text[pos];
        }
    }
    return out;
}

std::string EncodeHeaderText(std::string_view text, std::string_view specials, size_t firstLineUsed)
{
    const std::string line = SingleLineText(text);
    if (!TextNeedsEncoding(line, specials))
        return line;
    return EncodeInNarrowestCharset(line, [&](std::string_view bytes, std::string_view charset, char encoding) {
        return EncodeRuns(bytes, specials, charset, encoding, firstLineUsed);
    });
}

std::vector<std::string> EncodeQuotedWords(std::string_view text, size_t maxWord)
{
    const std::string words =
        EncodeInNarrowestCharset(SingleLineText(text), [maxWord](std::string_view bytes, std::string_view charset,
                                                                 char encoding) {
            std::string out;
            EncodedWordWriter(out, charset, encoding, " ", maxWord).Write(bytes, kAddressSpecials);
            return out;
        });
    // Neither Q nor B puts a blank into a word.
    std::vector<std::string> list;
    for (size_t start = 0; start <= words.size();) {
        const size_t end = std::min(words.find(' ', start), words.size());
        list.push_back(words.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

std::string EncodeAddressItem(const MailAddress& item, size_t firstLineUsed)
{
    const std::string address = WireAddress(item.Address());
    const std::string name = SingleLineText(item.Name());
    if (name.empty())
        return address;

    std::string nameText;
    // Readers decode encoded words even inside a quoted string. A word too
    // long for a line is no longer plain either.
    if (TextNeedsEncoding(name, "")) {
        nameText = EncodeHeaderText(name, kAddressSpecials, firstLineUsed);
    } else {
        // RFC 822 section 3.3: a quoted string, with quoted-pairs for "\" and '"'.
        nameText = "\"";
        for (const char c : name) {
            if (c == '\\' || c == '"')
                nameText += '\\';
            nameText += c;
        }
        nameText += '"';
    }
    return nameText + " <" + address + ">";
}

std::string EncodeAddressList(const AddressList& list, size_t firstLineUsed)
{
    std::string out;
    for (int i = 0; i < list.Count(); ++i) {
        if (i > 0)
            out += ", ";
        out += EncodeAddressItem(list[i], i == 0 ? firstLineUsed : kLineWidth);
    }
    return out;
}

} // namespace sendolin
