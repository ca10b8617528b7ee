#include "compose/Signatures.h"

#include "compose/FoldedText.h"
#include "compose/Settings.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace sendolin {

namespace {

constexpr std::string_view kSeparatorLine = "-- ";

std::string Key(const char* name, size_t number)
{
    return name + std::to_string(number + 1);
}

// An INI value is one line: line ends and backslashes are written as "\n"
// and "\\".
std::string Escaped(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c != '\r')
            escaped += c;
    }
    return escaped;
}

std::string Unescaped(std::string_view value)
{
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
            text += value[i] == 'n' ? '\n' : value[i];
        } else {
            text += value[i];
        }
    }
    return text;
}

// Where the last separator line begins; npos when there is none.
size_t SeparatorAt(std::string_view body)
{
    for (size_t at = body.rfind(kSeparatorLine); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : body.rfind(kSeparatorLine, at - 1)) {
        const size_t end = at + kSeparatorLine.size();
        if ((at == 0 || body[at - 1] == '\n') && (end == body.size() || body[end] == '\n' || body[end] == '\r'))
            return at;
    }
    return std::string_view::npos;
}

std::string_view SignatureOfBody(std::string_view body)
{
    const size_t at = SeparatorAt(body);
    if (at == std::string_view::npos)
        return {};
    std::string_view signature = body.substr(at + kSeparatorLine.size());
    if (signature.starts_with("\r\n"))
        signature.remove_prefix(2);
    else if (!signature.empty())
        signature.remove_prefix(1);
    return signature;
}

} // namespace

Signatures Signatures::Read(const platform::IniContent& ini)
{
    Signatures signatures;
    for (size_t number = 0;; ++number) {
        const std::string sender = ini.ReadString(ini::kSignaturen, Key(ini::kSignatureSender, number), "");
        if (sender.empty())
            break;
        signatures.entries_.push_back(
            {sender, Unescaped(ini.ReadString(ini::kSignaturen, Key(ini::kSignatureText, number), ""))});
    }
    signatures.readCount_ = signatures.entries_.size();
    return signatures;
}

std::string Signatures::For(std::string_view sender) const
{
    const std::string wanted = FoldCase(sender);
    for (const Entry& entry : entries_)
        if (FoldCase(entry.sender) == wanted)
            return entry.text;
    return {};
}

void Signatures::Set(std::string_view sender, std::string_view text)
{
    const std::string wanted = FoldCase(sender);
    std::erase_if(entries_, [&](const Entry& entry) { return FoldCase(entry.sender) == wanted; });
    if (!sender.empty() && !text.empty())
        entries_.push_back({std::string(sender), std::string(text)});
}

void Signatures::Write(platform::IniFile& ini) const
{
    for (size_t number = 0; number < std::max(entries_.size(), readCount_); ++number) {
        const bool kept = number < entries_.size();
        ini.WriteString(ini::kSignaturen, Key(ini::kSignatureSender, number), kept ? entries_[number].sender : "");
        ini.WriteString(ini::kSignaturen, Key(ini::kSignatureText, number), kept ? Escaped(entries_[number].text) : "");
    }
}

std::string BodyWithSignature(std::string_view text, std::string_view signature)
{
    if (signature.empty())
        return std::string(text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text) + "\n\n" + std::string(kSeparatorLine) + "\n" + std::string(signature);
}

std::string_view TextOfBody(std::string_view body)
{
    const size_t at = SeparatorAt(body);
    return at == std::string_view::npos ? body : body.substr(0, at);
}

std::string SwapSignature(std::string_view body, std::string_view oldSignature, std::string_view newSignature)
{
    if (SignatureOfBody(body) != oldSignature)
        return std::string(body);
    std::string_view text = TextOfBody(body);
    // The blank lines above the block were the block's.
    if (newSignature.empty() && text.size() < body.size())
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
    return BodyWithSignature(text, newSignature);
}

} // namespace sendolin
