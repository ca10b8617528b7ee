#include "mail/MessageParts.h"

#include <stdexcept>

namespace sendolin {

void MessageParts::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("MessageParts::Delete");
    parts_.erase(parts_.begin() + index);
}

} // namespace sendolin
