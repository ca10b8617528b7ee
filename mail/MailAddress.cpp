#include "mail/MailAddress.h"

#include "mail/AddressParser.h"
#include "mail/TextUtil.h"

namespace sendolin {

namespace {

// RFC 5322 section 3.2.3: characters that a display name may hold only
// inside a quoted string.
bool NeedsQuotes(std::string_view name)
{
    return name.find_first_of("()<>[]:;@\\,.\"") != std::string_view::npos;
}

} // namespace

std::string MailAddress::Text() const
{
    if (name_.empty() || name_ == UpperCase(address_))
        return address_;
    if (!NeedsQuotes(name_))
        return name_ + " <" + address_ + ">";
    std::string text = "\"";
    for (const char c : name_) {
        if (c == '\\' || c == '"')
            text += '\\';
        text += c;
    }
    return text + "\" <" + address_ + ">";
}

void MailAddress::SetText(std::string_view text)
{
    *this = ParseMailbox(text);
}

} // namespace sendolin
