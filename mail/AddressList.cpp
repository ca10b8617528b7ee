#include "mail/AddressList.h"

#include "mail/AddressParser.h"

namespace sendolin {

void AddressList::SetAddressesText(std::string_view text)
{
    Clear();
    for (MailAddress& item : ParseAddressList(text))
        items_.push_back(std::move(item));
}

} // namespace sendolin
