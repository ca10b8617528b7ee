// The rule for every address that goes into MAIL, RCPT or a header field:
// it must be a Mailbox of RFC 5321 (section 4.1.2), with the UTF-8 of RFC
// 6531 in the local part. Parsing what the user types stays lenient; this
// check decides before anything is sent, so that no text typed as an
// address can add parameters to a command or a field of its own.
#pragma once

#include <string>
#include <string_view>

namespace sendolin {

class Message;

// Whether the address in wire form (domain in A-labels, see WireAddress) is
// a Mailbox: a Dot-string or Quoted-string, "@", and a domain of
// letter-digit-hyphen labels or an address literal ("[192.0.2.1]",
// "[IPv6:2001:db8::1]"). The local part may hold valid UTF-8 outside ASCII.
bool IsWireMailbox(std::string_view wire);

// The address in wire form, as WireAddress gives it, once it has passed
// IsWireMailbox; raises Error "Die Adresse „…“ ist ungültig." (control
// characters and bytes that are no UTF-8 shown as \xHH) when it does not,
// and WireAddress's Error when IDNA refuses the domain.
std::string CheckedWireMailbox(std::string_view address);

// Checks every address the message puts into the envelope or the header
// block: From, To, Cc, Bcc and Reply-To, and Sender and the read-receipt
// address when they are set. Raises the first failure of CheckedWireMailbox.
void CheckMessageAddresses(const Message& message);

} // namespace sendolin
