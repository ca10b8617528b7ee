// The reversible scrambling of the SMTP password stored in Mail.ini.
#pragma once

#include <string>
#include <string_view>

namespace sendolin {

// Every byte combined with one fixed key by exclusive-or: the same call
// scrambles and unscrambles, and the empty text stays empty. The key is a
// build setting (SENDOLIN_SCRAMBLE_KEY); its top bit is set, so printable
// ASCII never scrambles into a control character.
std::string ScramblePassword(std::string_view text);

// True when the scrambled form of the password can be stored in Mail.ini and
// read back unchanged: no control character (a line end would cut the value),
// no blank at either end (reading trims the value).
bool IsStorablePassword(std::string_view password);

} // namespace sendolin
