#include "compose/AttachmentReminder.h"

#include "compose/FoldedText.h"
#include "compose/Settings.h"
#include "mail/TextUtil.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

namespace sendolin {

namespace {

// Letters go on a word: ASCII letters and every byte of a UTF-8 sequence,
// so that "Geldanlage" does not hold the word "Anlage".
bool IsWordByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

bool IsQuoted(std::string_view line)
{
    const std::string_view text = platform::TrimLeft(line);
    return !text.empty() && text.front() == '>';
}

// RFC 3676, section 4.3: "-- " alone on its line opens the signature.
bool IsSignatureSeparator(std::string_view line)
{
    return line == "-- " || line == "--";
}

} // namespace

AttachmentReminder::AttachmentReminder(std::string_view words)
{
    std::string rest(words);
    while (!rest.empty()) {
        const std::string word(platform::Trim(CutToken(rest, ",")));
        if (!word.empty())
            words_.push_back(FoldCase(word));
    }
}

AttachmentReminder AttachmentReminder::Read(const platform::IniContent& ini)
{
    return AttachmentReminder(ini.ReadString(ini::kOptionen, ini::kAttachmentWords, kDefaultAttachmentWords));
}

bool AttachmentReminder::Mentions(std::string_view body) const
{
    bool mentions = false;
    bool signature = false;
    ForEachLinePiece(body, [&](std::string_view line) {
        if (IsSignatureSeparator(line))
            signature = true;
        if (!signature && !mentions && !IsQuoted(line))
            mentions = LineMentions(line);
    });
    return mentions;
}

bool AttachmentReminder::LineMentions(std::string_view line) const
{
    const std::string text = FoldCase(line);
    for (size_t start = 0; start < text.size(); ++start) {
        if (!IsWordByte(text[start]) || (start > 0 && IsWordByte(text[start - 1])))
            continue;
        for (const std::string& word : words_)
            if (std::string_view(text).substr(start).starts_with(word))
                return true;
    }
    return false;
}

} // namespace sendolin
