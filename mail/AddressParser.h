// Address lists as RFC 5322 (section 3.4) writes them, read leniently from
// what a user types: "Name <address>", a bare address, quoted display names
// that hold "<", "," or quoted-pairs ("\""), comments "( ... )" (nested, with
// quoted-pairs), and groups ("Team: a@x.de, b@y.de;"), whose members count as
// addresses of their own.
#pragma once

#include "mail/MailAddress.h"

#include <string_view>
#include <vector>

namespace sendolin {

// One item per address, in order; entries are separated by "," (and by ";",
// which ends a group and separates addresses that Windows users join with
// it). A display name comes without its quotes and quoted-pairs; an address
// with no display name takes the text of its comment as one, as in
// "hans@example.com (Hans Muster)". Blank entries give no item.
//
// Nothing is guessed: an entry that is no mailbox (two angle-addrs, a stray
// ">" or ")", words before an address without angle brackets) gives an item
// whose address is the entry's text as typed, which no server takes for
// another address. A double quote, "(" or "<" without its partner is read
// as an ordinary character, so that it swallows none of the entries after it.
std::vector<MailAddress> ParseAddressList(std::string_view text);

// The one mailbox of the text; a text of several addresses gives an item
// whose address is the whole text, trimmed.
MailAddress ParseMailbox(std::string_view text);

} // namespace sendolin
