// One reply of a text protocol's server (RFC 5321, section 4.2): its lines,
// each trimmed, in arrival order, and the code of its last line.
#pragma once

#include <string>
#include <vector>

namespace sendolin {

struct Reply {
    // The first three characters of the last line as a number; 0 when they
    // are none.
    int code = 0;
    std::vector<std::string> lines;

    // The last line, which carries the code; empty for a reply without lines.
    std::string LastLine() const { return lines.empty() ? std::string() : lines.back(); }
};

} // namespace sendolin
