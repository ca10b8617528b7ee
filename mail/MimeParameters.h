// The file name of an attachment as parameters of its header fields: the
// "filename" of Content-Disposition (RFC 2183, RFC 2231) and the "name" of
// Content-Type, which readers that know no RFC 2231 show instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sendolin {

// True for a name that goes out as a quoted string as it stands: printable
// ASCII without a double quote, a backslash or a semicolon (RFC 2045
// section 5.1; the semicolon trips readers that split parameters by it).
bool IsPlainFileName(std::string_view fileName);

// Both parameters take the name with its control characters as blanks
// (SingleLineText), so that no reader shows a line break in it.

// The "filename" parameter, one piece per line. A plain name gives
// filename="name"; any other (UTF-8) name gives filename*=UTF-8''%XX...
// (RFC 2231 section 4), cut into the continuations filename*0*=,
// filename*1*=, ... (section 3) when one piece would be too long. Each piece
// is at most 69 characters, so that with the eight blanks in front of it and
// the ";" after it a line stays within 78 (RFC 5322 section 2.1.1); pieces
// end between whole characters.
std::vector<std::string> FileNameParameter(std::string_view fileName);

// The "name" parameter, one piece per line: name="name" for a plain name;
// for any other the whole name as encoded words (RFC 2047) inside the
// double quotes, the way readers without RFC 2231 expect it, one word per
// piece, so that with the eight blanks in front of each piece a line stays
// within 78. The line breaks fall between encoded words, where a reader
// drops the folding white space (RFC 2047 section 6.2).
std::vector<std::string> NameParameter(std::string_view fileName);

} // namespace sendolin
