#include "net/IdBuffer.h"

#include "mail/IdException.h"

namespace sendolin {

void TIdBuffer::RemoveLeading(size_t count)
{
    if (count > bytes_.size())
        throw EIdNotEnoughDataInBuffer();
    bytes_.erase(0, count);
}

} // namespace sendolin
