#include "mail/HeaderEncoding.h"

#include "mail/ShiftJisToIso2022Jp.h"
#include "platform/CodePage.h"
#include "platform/Locale.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace sendolin {

namespace {

// RFC 2047 section 2: an encoded word is at most 75 characters long.
constexpr size_t kMaxEncodedWord = 75;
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

bool WordNeedsEncoding(std::string_view word, std::string_view specials)
{
    for (const char c : word)
        if (NeedsEncoding(static_cast<unsigned char>(c), specials))
            return true;
    return false;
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

// Cuts a run into pieces of at most capacity bytes that each end between two
// characters: a lead byte of the code page stays with its trail byte. In
// ISO-2022-JP (RFC 1468) every piece also begins and ends in ASCII, so a piece
// cut in JIS X 0208 mode is closed with ESC "(B" and the next one opened
// again with ESC "$B". A run that fits comes back unchanged.
std::vector<std::string> CutIntoWholeCharacters(std::string_view run, size_t capacity, bool iso2022jp)
{
    std::vector<std::string> pieces(1);
    bool runInJis = false;    // the mode of the run at the current character
    bool pieceInJis = false;  // the mode the current piece has been left in
    for (size_t i = 0; i < run.size();) {
        if (iso2022jp && (run.substr(i, 3) == kEnterJisX0208 || run.substr(i, 3) == kEnterAscii)) {
            runInJis = run.substr(i, 3) == kEnterJisX0208;
            i += 3;
            continue;
        }
        const bool doubleByte = iso2022jp ? runInJis : platform::IsLeadByte(static_cast<unsigned char>(run[i]));
        const std::string_view character = run.substr(i, doubleByte ? 2 : 1);
        i += character.size();

        const size_t escapes = (pieceInJis != runInJis ? 3 : 0) + (runInJis ? 3 : 0);
        if (!pieces.back().empty() && pieces.back().size() + escapes + character.size() > capacity) {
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

// Writes a run of text as one or more encoded words.
class EncodedWordWriter {
public:
    EncodedWordWriter(std::string& out, const HeaderCharset& charset)
        : out_(out),
          startText_("=?" + charset.Name + "?" + charset.Encoding + "?"),
          base64_(charset.Encoding == 'B'),
          iso2022jp_(charset.ConvertJapanese)
    {
    }

    void Write(std::string_view run, std::string_view specials)
    {
        out_ += startText_;
        length_ = startText_.size() + kEndText.size();
        if (base64_)
            WriteBase64(run);
        else
            WriteQ(run, specials);
        out_ += kEndText;
    }

private:
    // Ends the encoded word and starts the next; the header list makes a line
    // of its own from each.
    void NextWord()
    {
        out_ += kEndText;
        out_ += kWordSeparator;
        out_ += startText_;
        length_ = startText_.size() + kEndText.size();
    }

    // Starts the next encoded word when the piece would not fit into this one.
    void Reserve(size_t pieceLength)
    {
        if (length_ + pieceLength > kMaxEncodedWord)
            NextWord();
    }

    void Append(std::string_view piece)
    {
        Reserve(piece.size());
        out_ += piece;
        length_ += piece.size();
    }

    // RFC 2047 section 4.2.
    void WriteQ(std::string_view run, std::string_view specials)
    {
        for (const char c : run) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == ' ') {
                Append("_");
            } else if (IsQuotedInQ(byte, specials)) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "=%02X", byte);
                Append(hex);
            } else {
                Append(std::string_view(&c, 1));
            }
        }
    }

    // RFC 2047 sections 4.1 and 5: the run is cut into pieces of whole
    // characters, each a whole number of three-byte groups at most, so that
    // every encoded word decodes on its own.
    void WriteBase64(std::string_view run)
    {
        const size_t capacity = length_ < kMaxEncodedWord ? (kMaxEncodedWord - length_) / 4 * 3 : 0;
        const std::vector<std::string> pieces = CutIntoWholeCharacters(run, capacity, iso2022jp_);
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                NextWord();
            out_ += Base64(pieces[i]);
        }
    }

    std::string& out_;
    const std::string startText_;
    const bool base64_;
    const bool iso2022jp_;
    size_t length_ = 0;
};

} // namespace

HeaderCharset ChooseHeaderCharset()
{
    switch (platform::UserLocaleLanguage()) {
    case platform::LocaleLanguage::SimplifiedChinese: return {"GB2312", 'B', false};
    case platform::LocaleLanguage::TraditionalChinese: return {"Big5", 'B', false};
    case platform::LocaleLanguage::Japanese: return {"ISO-2022-JP", 'B', true};
    case platform::LocaleLanguage::Korean: return {"EUC-KR", 'B', false};
    case platform::LocaleLanguage::Other: break;
    }
    return {"ISO-8859-1", 'Q', false};
}

std::string EncodeHeaderText(std::string_view text, std::string_view specials, const HeaderCharset& charset)
{
    std::string converted;
    if (charset.ConvertJapanese) {
        converted = ShiftJisToIso2022Jp(text);
        text = converted;
    }

    std::string out;
    out.reserve(text.size() + text.size() / 2);
    EncodedWordWriter writer(out, charset);
    // Neighbouring words that need encoding form one run with the blanks
    // between them (RFC 2047 section 5: white space between encoded words is
    // not displayed, so it has to be inside them).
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
        }
    }
    if (runStart != kNoRun)
        writer.Write(text.substr(runStart), specials);
    return out;
}

std::string EncodeAddressItem(const MailAddress& item, const HeaderCharset& charset)
{
    const std::string& name = item.Name();
    if (name.empty())
        return item.Address();

    bool eightBit = false;
    for (const char c : name)
        eightBit = eightBit || static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127;

    std::string nameText;
    if (eightBit) {
        nameText = EncodeHeaderText(name, AddressSpecials, charset);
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
    return nameText + " <" + item.Address() + ">";
}

std::string EncodeAddressList(const AddressList& list, const HeaderCharset& charset)
{
    std::string out;
    for (int i = 0; i < list.Count(); ++i) {
        if (i > 0)
            out += ", ";
        out += EncodeAddressItem(list[i], charset);
    }
    return out;
}

} // namespace sendolin
