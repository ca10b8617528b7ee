// Text from outside (a server's reply, a provider's error, a code to type)
// made safe to show on a terminal or in a window: no byte of it can move the
// cursor, clear the screen, set a window title or turn the reading direction,
// and no line of it can flood the screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sendolin::platform {

// A readable length for a line from outside, in bytes of the shown text.
inline constexpr size_t kShownLineLength = 300;

// The text with each control character (C0, DEL, C1, also CR and LF), each
// byte that is no valid UTF-8 and each mark that turns the reading direction
// written as an escape: "\x1B" for a byte, "\u202E" for a character. Cut
// after maxLength bytes of shown text with "…", never inside a character or
// an escape. Other characters, umlauts among them, stay as they are.
std::string ShownText(std::string_view text, size_t maxLength = kShownLineLength);

// A message of the program, which may hold text from outside, for printing
// on a terminal: as ShownText, but its line ends stay line ends and nothing
// is cut (the program's own lines, an address to open among them, must stay
// whole).
std::string PrintableText(std::string_view message);

} // namespace sendolin::platform
