#include "mail/MailAddress.h"

#include "mail/TextUtil.h"

namespace sendolin {

namespace {

bool IsEnclosedIn(std::string_view text, char quote)
{
    return text.size() > 1 && text.front() == quote && text.back() == quote;
}

} // namespace

std::string MailAddress::Text() const
{
    if (name_.empty() || name_ == UpperCase(address_))
        return address_;
    return name_ + " <" + address_ + ">";
}

void MailAddress::SetText(std::string_view text)
{
    address_.clear();
    name_.clear();
    if (text.empty())
        return;

    // The text is not trimmed first: one that ends in a blank is a bare address.
    const auto split = [&](char open, std::string& inside, std::string& before) {
        const size_t position = FindSubstring(std::string_view(&open, 1), text);
        if (position == 0)
            return;
        inside = Trim(text.substr(position, text.size() - position - 1));
        before = Trim(text.substr(0, position - 1));
    };
    if (text.back() == '>')
        split('<', address_, name_);
    else if (text.back() == ')')
        split('(', name_, address_);
    else
        address_ = text;

    // Nested pairs of either kind of quote all go: "'Name'" gives Name.
    while (IsEnclosedIn(name_, '"') || IsEnclosedIn(name_, '\''))
        name_ = name_.substr(1, name_.size() - 2);
}

} // namespace sendolin
