// Text compared without regard to letter case, as a user means it when
// typing "mül" for "Müller" or "ANBEI" for "anbei".
#pragma once

#include <string>
#include <string_view>

namespace sendolin {

// The text in small letters: ASCII and the capitals of Latin-1 (Ä, Ö, Ü,
// É, …) in UTF-8; every other byte stays as it is.
std::string FoldCase(std::string_view text);

} // namespace sendolin
