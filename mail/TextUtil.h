// Small text and file helpers shared by the mail and transport layers.
#pragma once

#include "platform/Text.h"

#include <string>
#include <string_view>

namespace sendolin {

// Position (from 1) of the first occurrence of needle in text, 0 when absent
// or when needle is empty.
size_t FindSubstring(std::string_view needle, std::string_view text);

// The part of text before the first delimiter; text keeps what follows the
// delimiter. Without a delimiter the whole text is returned and text emptied.
std::string CutToken(std::string& text, std::string_view delimiter);

// The text primitives of the platform, used throughout the mail layers.
using platform::SameText;
using platform::Trim;
using platform::TrimLeft;
using platform::TrimRight;
using platform::UpperCase;

// Full path of a new, empty, uniquely named file in the temporary folder,
// whose name begins with "Sendolin". Raises FileCreateError when the system
// cannot create it.
std::string NewTempFileName();

} // namespace sendolin
