// The recipients' text as the user types it: split into addresses, each shown
// again and written as header text; and what reaches the envelope is wire
// safe: no control character anywhere, and no blank, "<" or ">" outside a
// quoted local part, so that no address ends its command early or adds a
// parameter to it.
#include "FuzzCheck.h"
#include "mail/AddressList.h"
#include "mail/HeaderEncoding.h"
#include "mail/Mailbox.h"
#include "mail/Message.h"
#include "platform/Error.h"
#include "smtp/Envelope.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// The address after its local part, when that is a quoted string: a blank,
// "<" or ">" there is text of the local part, not of the command.
std::string_view OutsideQuotes(std::string_view address)
{
    if (address.empty() || address.front() != '"')
        return address;
    for (size_t i = 1; i < address.size(); ++i) {
        if (address[i] == '\\')
            ++i;
        else if (address[i] == '"')
            return address.substr(i + 1);
    }
    return address;
}

bool IsWireSafe(std::string_view address)
{
    const bool controls = std::any_of(address.begin(), address.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
    return !address.empty() && !controls && OutsideQuotes(address).find_first_of(" <>") == std::string_view::npos;
}

void CheckEnvelope(const sendolin::AddressList& list)
{
    sendolin::Message message;
    message.From().SetAddress("ich@example.org");
    message.To() = list;
    bool envelopeRefused = false;
    try {
        const sendolin::Envelope envelope(message, true);
        FUZZ_CHECK(envelope.Recipients().size() == static_cast<size_t>(list.Count()));
        for (const std::string& address : envelope.Recipients())
            FUZZ_CHECK(IsWireSafe(address) && sendolin::IsWireMailbox(address));
    } catch (const sendolin::Error&) {
        envelopeRefused = true;
    }
    // The send command's check refuses exactly what the envelope refuses.
    bool checkRefused = false;
    try {
        sendolin::CheckMessageAddresses(message);
    } catch (const sendolin::Error&) {
        checkRefused = true;
    }
    FUZZ_CHECK(envelopeRefused == checkRefused);
}

} // namespace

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
    CheckEnvelope(list);
    // A domain that IDNA refuses is the one error the header text may raise.
    try {
        static_cast<void>(sendolin::EncodeAddressList(list));
    } catch (const sendolin::Error&) {
    }
    return 0;
}
