#include "net/ByteBuffer.h"

#include "mail/MailErrors.h"

namespace sendolin {

void ByteBuffer::RemoveLeading(size_t count)
{
    if (count > bytes_.size())
        throw NotEnoughDataError();
    bytes_.erase(0, count);
}

} // namespace sendolin
