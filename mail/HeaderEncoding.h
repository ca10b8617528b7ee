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

// The text with every control character (C0 but TAB, DEL, C1) replaced by a
// blank: a user's text never ends a header line or starts one of its own,
// nor shows a line break once decoded. Every text below goes through it
// before it is encoded.
std::string SingleLineText(std::string_view text);

// Replaces every run of words that hold a character outside ASCII, one of
// specials, the form of an encoded word or more than 75 characters (too long
// to fold) by encoded words of at most 75 characters and of whole
// characters, joined by CR LF TAB. Plain words and the blanks in front of
// them stay as they are. ISO-8859-1 is written in Q, the charsets of
// Japanese, Chinese and Korean in B, UTF-8 in whichever is shorter.
std::string EncodeHeaderText(std::string_view text, std::string_view specials);

// The whole text as encoded words, for a parameter value inside double
// quotes (the "name" of an attachment): words joined by a blank, without
// line breaks.
std::string EncodeQuotedWords(std::string_view text);

// "\"Name\" <address>" for an ASCII name (RFC 5322 section 3.2.4, with
// quoted-pairs for "\\" and '"'), encoded words for any other name and for
// one with a word too long to fold, the bare address when there is no name.
// The address goes out as WireAddress gives it (Error when IDNA refuses its
// domain).
std::string EncodeAddressItem(const MailAddress& item);

// The items' header texts joined by ", "; empty text for an empty list.
std::string EncodeAddressList(const AddressList& list);

} // namespace sendolin
