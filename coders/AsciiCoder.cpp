#include "coders/AsciiCoder.h"

#include <stdexcept>

namespace sendolin {

AsciiCoder::AsciiCoder(std::size_t tableLength) : tableLength_(tableLength), codingTable_(tableLength, '\0') {}

void AsciiCoder::AssignCodingTable(std::string_view table)
{
    // A shorter table would leave values without a code, and coding them
    // would read past its end.
    if (table.size() < tableLength_)
        throw std::invalid_argument("coding table of " + std::to_string(table.size()) + " characters, "
                                    + std::to_string(tableLength_) + " needed");
    codingTable_.assign(table);
}

} // namespace sendolin
