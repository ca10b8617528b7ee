// Header text that is not plain ASCII, written as RFC 2047 encoded words, and
// addresses written as header text (RFC 822 section 6). Every text is UTF-8;
// each goes out in the narrowest charset that holds it (see TextCharset.h).
#pragma once

#include "mail/AddressList.h"
#include "mail/MailAddress.h"

#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

// The special characters of RFC 822 section 3.3, which a display name may
// hold only inside a quoted string or an encoded word.
constexpr std::string_view kAddressSpecials = "()<>@,;:\\\".[]";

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
// Japanese, Chinese and Korean in B, UTF-8 in whichever is shorter. When
// the text begins with encoded words, the first is short enough to stand on
// a line of 78 characters after the firstLineUsed characters before it (the
// field name, say), so that the field never begins with an empty line.
std::string EncodeHeaderText(std::string_view text, std::string_view specials, size_t firstLineUsed = 0);

// The whole text as encoded words of at most maxWord characters each, for a
// parameter value inside double quotes (the "name" of an attachment), one
// word after another.
std::vector<std::string> EncodeQuotedWords(std::string_view text, size_t maxWord);

// "\"Name\" <address>" for an ASCII name (RFC 5322 section 3.2.4, with
// quoted-pairs for "\\" and '"'), encoded words for any other name and for
// one with a word too long to fold, the bare address when there is no name.
// The address goes out as WireAddress gives it (Error when IDNA refuses its
// domain). firstLineUsed as for EncodeHeaderText.
std::string EncodeAddressItem(const MailAddress& item, size_t firstLineUsed = 0);

// The items' header texts joined by ", "; empty text for an empty list.
// firstLineUsed holds for the first item.
std::string EncodeAddressList(const AddressList& list, size_t firstLineUsed = 0);

} // namespace sendolin
