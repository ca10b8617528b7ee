#include "mail/AddressList.h"

#include "mail/TextUtil.h"

namespace sendolin {

void AddressList::SetAddressesText(std::string_view text)
{
    Clear();
    size_t entryStart = 0;
    int quotes = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        if (!atEnd && text[i] == '"')
            ++quotes;
        if (!atEnd && (text[i] != ',' || quotes == 1))
            continue;
        const std::string_view entry = Trim(text.substr(entryStart, i - entryStart));
        if (!entry.empty())
            Add().SetText(entry);
        entryStart = i + 1;
        quotes = 0;
    }
}

} // namespace sendolin
