// Files that hold what a command line would: further options ("@datei") or
// the addresses of a recipient field ("/T:@datei"), one a line. They are the
// way around a shell's quoting and a batch file's code page.
#pragma once

#include <string>
#include <vector>

namespace sendolin {

// The lines of the file as UTF-8 (platform::UserTextToUtf8: UTF-8 with or
// without a byte-order mark, UTF-16 with one, else the code page), without
// their line ends and the blanks at either end; empty lines and lines that
// begin with "#" are left out. A file that cannot be read raises its error
// (of the kind InputFile); one larger than 16 MB raises Error of that kind.
std::vector<std::string> ReadOptionLines(const std::string& path);

} // namespace sendolin
