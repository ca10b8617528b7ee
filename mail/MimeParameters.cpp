#include "mail/MimeParameters.h"

#include "mail/HeaderEncoding.h"
#include "platform/Charsets.h"

#include <cstdio>

namespace sendolin {

namespace {

constexpr size_t kMaxPiece = 69;
constexpr std::string_view kCharsetPrefix = "UTF-8''";

// RFC 2231 section 7: attribute-char is any ASCII character other than a
// control, a blank, "*", "'", "%" and the tspecials of RFC 2045.
bool IsAttributeChar(unsigned char c)
{
    constexpr std::string_view kExcluded = "*'%()<>@,;:\\\"/[]?=";
    return c > ' ' && c < 127 && kExcluded.find(static_cast<char>(c)) == std::string_view::npos;
}

// The character's bytes, each that is no attribute-char as "%" and two
// upper-case hexadecimal digits.
std::string PercentEncoded(std::string_view character)
{
    std::string out;
    for (const char c : character) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsAttributeChar(byte)) {
            out += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        }
    }
    return out;
}

} // namespace

bool IsPlainFileName(std::string_view fileName)
{
    for (const char c : fileName) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte >= 127 || c == '"' || c == '\\' || c == ';')
            return false;
    }
    return true;
}

std::vector<std::string> FileNameParameter(std::string_view name)
{
    const std::string fileName = SingleLineText(name);
    if (IsPlainFileName(fileName))
        return {"filename=\"" + fileName + "\""};

    std::vector<std::string> characters;
    for (size_t pos = 0; pos < fileName.size();) {
        const size_t length = platform::Utf8CharacterLength(fileName, pos);
        characters.push_back(PercentEncoded(fileName.substr(pos, length)));
        pos += length;
    }
    std::string whole = "filename*=" + std::string(kCharsetPrefix);
    for (const std::string& character : characters)
        whole += character;
    if (whole.size() <= kMaxPiece)
        return {whole};

    // RFC 2231 section 4.1: only the first piece names the charset.
    std::vector<std::string> pieces;
    std::string piece;
    for (const std::string& character : characters) {
        if (!piece.empty() && piece.size() + character.size() > kMaxPiece) {
            pieces.push_back(std::move(piece));
            piece.clear();
        }
        if (piece.empty())
            piece = "filename*" + std::to_string(pieces.size()) +
                    "*=" + std::string(pieces.empty() ? kCharsetPrefix : std::string_view{});
        piece += character;
    }
    pieces.push_back(std::move(piece));
    return pieces;
}

std::vector<std::string> NameParameter(std::string_view name)
{
    const std::string fileName = SingleLineText(name);
    if (IsPlainFileName(fileName))
        return {"name=\"" + fileName + "\""};
    // 78, less the eight blanks, 'name="' and the closing quote.
    constexpr size_t kMaxWord = 78 - 8 - 6 - 1;
    std::vector<std::string> pieces = EncodeQuotedWords(fileName, kMaxWord);
    pieces.front().insert(0, "name=\"");
    pieces.back() += '"';
    return pieces;
}

} // namespace sendolin
