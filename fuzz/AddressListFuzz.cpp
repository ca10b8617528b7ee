// The recipients' text as the user types it: split into addresses, each shown
// again and written as header text.
#include "FuzzCheck.h"
#include "mail/AddressList.h"
#include "mail/HeaderEncoding.h"
#include "platform/Error.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sendolin::AddressList list;
    list.SetAddressesText(text);
    FUZZ_CHECK(static_cast<size_t>(list.Count()) <= size);
    for (const sendolin::MailAddress& item : list) {
        const sendolin::MailAddress again(item.Text());
        static_cast<void>(again.Address());
    }
    // A domain that IDNA refuses is the one error the header text may raise.
    try {
        static_cast<void>(sendolin::EncodeAddressList(list));
    } catch (const sendolin::Error&) {
    }
    return 0;
}
