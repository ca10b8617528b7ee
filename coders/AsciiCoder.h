// A coder that writes every value of a fixed number of bits as one character
// of a coding table.
#pragma once

#include "coders/Coder.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace sendolin {

class AsciiCoder : public Coder {
public:
    // Replaces the coding table. The character at position i is the code of
    // the value i, so the table needs TableLength() characters at least.
    virtual void AssignCodingTable(std::string_view table);
    const std::string& CodingTable() const noexcept { return codingTable_; }
    std::size_t TableLength() const noexcept { return tableLength_; }

protected:
    explicit AsciiCoder(std::size_t tableLength);

private:
    std::size_t tableLength_;
    std::string codingTable_;
};

} // namespace sendolin
