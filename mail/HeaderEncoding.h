// Header text that is not plain ASCII, written as RFC 2047 encoded words, and
// addresses written as header text (RFC 822 section 6). Every text is UTF-8;
// each goes out in the narrowest charset that holds it (see TextCharset.h).
#pragma once

#include "mail/MailAddress.h"
#include "mail/AddressList.h"

#include <string>
#include <string_view>

namespace sendolin {

// The special characters of RFC 822 section 3.3, which a display name may
// hold only inside a quoted string or an encoded word.
constexpr std::string_view AddressSpecials = "()<>@,;:\\\".[]";

// Replaces every run of words that hold a control character, a character
// outside ASCII or one of specials by encoded words of at most 75 characters
// and of whole characters, joined by CR LF TAB. Plain words and the blanks in
// front of them stay as they are. ISO-8859-1 is written in Q, the charsets of
// Japanese, Chinese and Korean in B, UTF-8 in whichever is shorter.
std::string EncodeHeaderText(std::string_view text, std::string_view specials);

// The whole text as encoded words, for a parameter value inside double
// quotes (the "name" of an attachment): words joined by a blank, without
// line breaks.
std::string EncodeQuotedWords(std::string_view text);

// "\"Name\" <address>" for an ASCII name, encoded words for any other name,
// the bare address when there is no name.
std::string EncodeAddressItem(const MailAddress& item);

// The items' header texts joined by ", "; empty text for an empty list.
std::string EncodeAddressList(const AddressList& list);

} // namespace sendolin
