// The ANSI code page of the user's locale, and the one boundary between its
// byte strings and Unicode (UTF-8). Japanese uses 932 (Shift_JIS), simplified
// Chinese 936, other Chinese 950, Korean 949, every other language 1252.
#pragma once

#include <string>
#include <string_view>

namespace sendolin::platform {

int AnsiCodePage();

// True for the double-byte code pages, whose lead bytes start a two-byte character.
bool IsDoubleByteCodePage();
bool IsLeadByte(unsigned char byte);

// Conversions between the ANSI code page and UTF-8. Code page 1252 round-trips
// every byte; a character the code page cannot hold becomes "?".
std::string AnsiToUtf8(std::string_view ansi);
std::string AnsiFromUtf8(std::string_view utf8);

// The text of a file the user hands in: read as UTF-8 when it is valid UTF-8
// (a byte-order mark is dropped), otherwise taken as ANSI bytes.
std::string UserTextToAnsi(std::string_view bytes);

} // namespace sendolin::platform
